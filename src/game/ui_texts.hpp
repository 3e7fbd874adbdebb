#pragma once
// The texts the game writes into its widgets by code, in both languages. Texts that the content
// fixes per widget use a LocalizedText component instead.

namespace tossaro {

struct Bilingual {
    const char* english;
    const char* chinese;
    const char* in(bool inChinese) const { return inChinese ? chinese : english; }
};

namespace ui_text {
inline constexpr Bilingual kScreenshotSaved{"Screenshot saved", "截图已保存"};
inline constexpr Bilingual kScreenshotFailed{"Screenshot not saved", "截图未能保存"};
inline constexpr Bilingual kQuitQuestion{"Quit the game?", "要退出游戏吗？"};
inline constexpr Bilingual kQuitYes{"Yes", "是"};
inline constexpr Bilingual kQuitNo{"No", "否"};
/// The win card's line by the stars earned: three, two, one.
inline constexpr Bilingual kWinThreeStars{"Perfect!", "完美！"};
inline constexpr Bilingual kWinTwoStars{"Well done!", "干得好！"};
inline constexpr Bilingual kWinOneStar{"Level complete!", "过关了！"};
/// The message when the tap-aiming switch is flipped.
inline constexpr Bilingual kAssistOn{"Tap to aim, then THROW", "点按瞄准，再点投掷"};
inline constexpr Bilingual kAssistOff{"Swipe to throw", "滑动投掷"};
} // namespace ui_text

} // namespace tossaro
