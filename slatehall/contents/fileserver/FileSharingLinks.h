#pragma once
// The file server manager's two links to the file-sharing program: the upload link
// (role 1) and the download link (role 0), made as hidden children of the manager and
// started at once. Entries cross from the manager's TransferEntry form into the
// links' fixed-width records here; an entry whose texts do not fit is not queued.
#include <memory>

#include "slatehall/contents/fileserver/MngrFileServer.h"

class CMngrFileSharing;

class CFileSharingLinks : public IFileSharingLinks {
public:
    // Creates both links for `owner` and starts the program for each.
    explicit CFileSharingLinks(CMngrFileServer& owner);
    // Ends file sharing on both links, then frees them (each stops its program).
    ~CFileSharingLinks() override;

    bool UploadReady() const override;
    bool DownloadReady() const override;
    void QueueUploads(const std::vector<TransferEntry>& entries) override;
    void QueueDownload(const TransferEntry& entry) override;
    bool DropQueuedUploads(const std::wstring& fileName) override;
    // A page's file still waiting for its upload is promoted: it becomes the shown
    // entry and the next one sent.
    bool IsUploadQueued(const std::wstring& fileName) const override;
    void DropQueuedDownloads(const std::wstring& fileName) override;

    CMngrFileSharing& UploadLink() const { return *m_upload; }
    CMngrFileSharing& DownloadLink() const { return *m_download; }

private:
    std::unique_ptr<CMngrFileSharing> m_upload;
    std::unique_ptr<CMngrFileSharing> m_download;
};

// The links' record of a manager entry; null when a text does not fit its field.
std::unique_ptr<stTRANSFILE_LIST> MakeTransFileEntry(const TransferEntry& entry);
