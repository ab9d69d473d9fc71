#pragma once

#include "FieldBox.h"
#include "GdiCompat.h"
#include "ResourcePicture.h"

#include <memory>

// The white banner across the top of the display: the timer product's logo, the product title
// and a status text taken from each packet.
class HeaderBanner {
public:
    // Builds the three boxes and loads the logo from the current resource module.
    HeaderBanner();
    ~HeaderBanner();
    HeaderBanner(const HeaderBanner&) = delete;
    HeaderBanner& operator=(const HeaderBanner&) = delete;

    // The banner's rectangles: the top 4 percent of the area.
    void Arrange(const PixRect* area);
    // Releases the logo and deletes the three boxes.
    void Destroy();

    std::unique_ptr<ResourcePicture> logo;
    PixRect logoRect;
    std::unique_ptr<FieldBox> background;
    std::unique_ptr<FieldBox> title;
    std::unique_ptr<FieldBox> status;
};
