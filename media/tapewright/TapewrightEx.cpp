// The recorder-program exports of the facade over CExRecordClient.
#include "media/tapewright/CExRecordClient.h"
#include "media/tapewright/ExRecordProtocol.h"
#include "media/tapewright/Tapewright.h"

namespace {
CExRecordClient* ClientOf(void* h) { return static_cast<CExRecordClient*>(h); }
}  // namespace

void* Tapewright_CreateExRecoder(QWidget* parent, int type) { return CExRecordClient::Create(parent, type); }

void Tapewright_DeleteExRecoder(void* h) { delete ClientOf(h); }

int Tapewright_StartExRecord(void* h, BITMAPINFO* format, const wchar_t* outPath)
{
    if (!h || !format || !outPath)
        return 0;
    return ClientOf(h)->StartRecord(*format, outPath);
}

int Tapewright_PauseExRecord(void* h) { return h ? ClientOf(h)->SendSimple(exrecord::kPause) : 0; }
int Tapewright_ResumeExRecord(void* h) { return h ? ClientOf(h)->SendSimple(exrecord::kResume) : 0; }
int Tapewright_StopExRecord(void* h) { return h ? ClientOf(h)->SendSimple(exrecord::kStop) : 0; }

void Tapewright_PutDataExRecord(void* h, const char* frame, int size)
{
    if (h)
        ClientOf(h)->PutFrame(frame, size);
}

BOOL Tapewright_GetExRecordLoss(void* h, int* pictureDroppedMs, int* droppedAtMs, BOOL* unfinished)
{
    if (!h || !ClientOf(h)->LastLoss())
        return FALSE;
    const exrecord::LossReport& loss = *ClientOf(h)->LastLoss();
    if (pictureDroppedMs)
        *pictureDroppedMs = loss.pictureDroppedMs;
    if (droppedAtMs)
        *droppedAtMs = loss.droppedAtMs;
    if (unfinished)
        *unfinished = loss.unfinished ? TRUE : FALSE;
    return TRUE;
}
