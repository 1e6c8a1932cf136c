#include "planiform/PlaniformTexts.h"

#include "platform/Locale.h"

namespace {

struct TextPair {
    const char16_t* korean;
    const char16_t* english;
};

constexpr TextPair kTexts[] = {
    {u"GeoGebra 초기화 중입니다. 잠시만 기다려 주세요...", u"GeoGebra Initializing. Please wait…"},
    {u"캡처하여 현재 문서에 붙여넣기...", u"Capture and paste it into the current document"},
    {u"캡처하여 새문서 생성...", u"Capture and create a new document"},
    {u"새 문서(2D)...", u"New Document(2D)..."},
    {u"새 문서(3D)...", u"New Document(3D)..."},
    {u"로컬 자료열기...", u"Open Local File..."},
    {u"서버 자료열기...", u"Open Server File..."},
    {u"그림", u"Drawing"},
    {u"보드의 그림을 문서로 남기지 못했습니다. 그래도 파일을 열까요? 그림은 사라집니다.",
     u"The drawing on the board could not be kept as a document. Open the file anyway? The drawing will be lost."},
};

constexpr WORD kKorean = 18;

}  // namespace

QString PlaniformString(PlaniformText id)
{
    const TextPair& pair = kTexts[static_cast<std::size_t>(id)];
    const bool korean = PRIMARYLANGID(platform::GetThreadUILanguage()) == kKorean;
    return QString::fromUtf16(korean ? pair.korean : pair.english);
}
