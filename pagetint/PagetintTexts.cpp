#include "pagetint/PagetintTexts.h"

#include "platform/Locale.h"

namespace {

struct TextPair {
    const char16_t* korean;
    const char16_t* english;
};

constexpr TextPair kTexts[] = {
    {u"이미지 변환", u"이미지 변환"},
    {u"확인", u"OK"},
    {u"취소", u"Cancel"},
    {u"편집기능", u"Editing"},
    {u"실행취소", u"Undo"},
    {u"다시실행", u"Redo"},
    {u"이미지 편집", u"이미지 편집"},
    {u"선택한 영역 자르기", u"Crop selected region"},
    {u"오른쪽으로 90도 회전", u"Rotate 90º clockwise"},
    {u"왼쪽으로 90도 회전", u"Rotate 90º counter-clockwise"},
    {u"180도 회전", u"Rotate 180º"},
    {u"세로 대칭 이동", u"Flip Vertically"},
    {u"가로 대칭 이동", u"Flip Horizontally"},
    {u"크기 조절", u"Resizing"},
    {u"크기 조절", u"Resizing"},
    {u"백분율", u"Percentage"},
    {u"픽셀", u"Pixel"},
    {u"가로", u"Width"},
    {u"세로", u"Height"},
};

constexpr WORD kKorean = 18;

}  // namespace

QString PagetintString(PagetintText id)
{
    const auto index = static_cast<std::size_t>(id);
    if (index >= std::size(kTexts))
        return {};
    const bool korean = PRIMARYLANGID(platform::GetThreadUILanguage()) == kKorean;
    return QString::fromUtf16(korean ? kTexts[index].korean : kTexts[index].english);
}
