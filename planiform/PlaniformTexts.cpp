#include "planiform/PlaniformTexts.h"

#include "platform/Locale.h"

namespace {

struct TextPair {
    const char16_t* korean;
    const char16_t* english;
};

constexpr TextPair kTexts[] = {
    {u"GeoGebra 초기화 중입니다. 잠시만 기다려 주세요...", u"GeoGebra Initializing. Please wait…"},
};

constexpr WORD kKorean = 18;

}  // namespace

QString PlaniformString(PlaniformText id)
{
    const TextPair& pair = kTexts[static_cast<std::size_t>(id)];
    const bool korean = PRIMARYLANGID(platform::GetThreadUILanguage()) == kKorean;
    return QString::fromUtf16(korean ? pair.korean : pair.english);
}
