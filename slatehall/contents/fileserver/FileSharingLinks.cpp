#include "slatehall/contents/fileserver/FileSharingLinks.h"

#include "platform/PathText.h"
#include "slatehall/contents/sharing/MngrFileSharing.h"

std::unique_ptr<stTRANSFILE_LIST> MakeTransFileEntry(const TransferEntry& entry)
{
    auto out = std::make_unique<stTRANSFILE_LIST>();
    if (!SetTransFileField(out->content, entry.content.c_str()) || !SetTransFileField(out->name, entry.name.c_str()) ||
        !SetTransFileField(out->file, entry.file.c_str()) || !SetTransFileField(out->transfer, entry.transfer.c_str()))
        return nullptr;
    out->show = entry.show;
    out->state = entry.state;
    return out;
}

CFileSharingLinks::CFileSharingLinks(CMngrFileServer& owner)
    : m_upload(std::make_unique<CMngrFileSharing>()), m_download(std::make_unique<CMngrFileSharing>())
{
    m_upload->Create(&owner, owner.GetSafeHwnd(), CMngrFileSharing::kRoleUpload, &owner);
    m_upload->StartFileSharing();
    m_download->Create(&owner, owner.GetSafeHwnd(), CMngrFileSharing::kRoleDownload, &owner);
    m_download->StartFileSharing();
}

CFileSharingLinks::~CFileSharingLinks()
{
    m_upload->EndFileSharing();
    m_download->EndFileSharing();
    m_upload.reset();
    m_download.reset();
}

bool CFileSharingLinks::UploadReady() const { return m_upload->IsRunning(); }
bool CFileSharingLinks::DownloadReady() const { return m_download->IsRunning(); }

void CFileSharingLinks::QueueUploads(const std::vector<TransferEntry>& entries)
{
    std::vector<std::unique_ptr<stTRANSFILE_LIST>> records;
    for (const TransferEntry& entry : entries)
        if (auto record = MakeTransFileEntry(entry))
            records.push_back(std::move(record));
    if (!records.empty())
        m_upload->AddTransfers(records);
}

void CFileSharingLinks::QueueDownload(const TransferEntry& entry)
{
    if (auto record = MakeTransFileEntry(entry))
        m_download->AddDownload(record);
}

bool CFileSharingLinks::DropQueuedUploads(const std::wstring& fileName)
{
    return m_upload->CancelTransfer(fileName) != 0;
}

bool CFileSharingLinks::IsUploadQueued(const std::wstring& fileName) const
{
    for (const stTRANSFILE_LIST& entry : m_upload->QueueSnapshot())
        if (platform::FileNameOf(std::wstring_view(entry.file)) == fileName)
            return m_upload->PromoteTransfer(entry.file) == 0;
    return false;
}

void CFileSharingLinks::DropQueuedDownloads(const std::wstring& fileName) { m_download->CancelDownload(fileName); }
