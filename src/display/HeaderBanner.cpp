/*
 * Builds the boxes and logo of a strip along the top of the display and places them. The
 * constructor sets faces, texts and colours, and Arrange then gives each box the same strip, in
 * which it takes its own percentage of the width. After Destroy the pointers are null, and Arrange
 * skips the missing boxes.
 */
#include "HeaderBanner.h"

#include "ResourceModule.h"
#include "TextHelpers.h"

#include <QFont>
#include <QStringList>

#include <mutex>

namespace {

constexpr ColorRef white = 0xFFFFFF;
constexpr ColorRef titleColour = 0x4D1E1A;
constexpr ColorRef statusColour = 0x873920;
constexpr int logoPicture = 132;
constexpr unsigned productName = 135;

std::unique_ptr<FieldBox> BannerBox(float x, float width)
{
    auto box
        = std::make_unique<FieldBox>(x, 0.0f, width, 100.0f, true, true, CaptionPosition::Bottom, BoxOrientation::None);
    // Cleared before any Layout, so no caption strip is placed or drawn.
    box->hasCaption = false;
    box->brush = SolidBrush(white);
    return box;
}

// The title's face is not shipped on Linux; a condensed sans face stands in for it.
void SubstituteTitleFace()
{
    // Qt's substitution table is shared by the whole application, so one entry serves every
    // banner.
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitutions(QStringLiteral("Impact"),
            {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed")});
    });
}

} // namespace

HeaderBanner::HeaderBanner()
{
    SubstituteTitleFace();
    background = BannerBox(0, 100);
    background->showValue = false;

    logo = std::make_unique<ResourcePicture>();
    logo->LoadFromResource(CurrentResourceModule(), logoPicture);

    title = BannerBox(21, 40);
    // The face goes in before the text, because SetText may fit a font at once.
    title->SetValueFont(QStringLiteral("Impact"), 0.4f, 400);
    title->SetText(LoadText(productName), titleColour);
    title->textFormat = TextFormat::VCenter | TextFormat::SingleLine;

    status = BannerBox(62, 35);
    status->SetText(QString(), statusColour);
    status->textFormat = TextFormat::Right | TextFormat::VCenter | TextFormat::SingleLine;
}

HeaderBanner::~HeaderBanner() = default;

void HeaderBanner::Arrange(const PixRect* area)
{
    if (!area)
        return;
    const int h = area->bottom - area->top;
    const int w = area->right - area->left;
    // The single-precision factor can lose a pixel: a height of 1000 gives 39, not 40. At a width
    // of 1000 the logo runs from 9 to 200, left of the title, which starts at 21 percent.
    const PixRect banner {area->left, area->top, area->right, area->top + TruncScaled(h, 0.04f)};
    for (FieldBox* box : {background.get(), title.get(), status.get()})
        if (box)
            box->Layout(&banner);
    logoRect
        = PixRect {area->left + TruncScaled(w, 0.01f), area->top, area->left + TruncScaled(w, 0.2f), banner.bottom};
}

void HeaderBanner::Destroy()
{
    logo.reset();
    background.reset();
    title.reset();
    status.reset();
}
