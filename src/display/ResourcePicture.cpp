#include "ResourcePicture.h"

#include "ResourceModule.h"

#include <QPaintDevice>
#include <QPainter>

#include <cstdlib>
#include <limits>

namespace {
constexpr int himetricPerInch = 2540;
constexpr int pictureDpi = 96;
} // namespace

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long product = static_cast<long long>(a) * b;
    long long quotient = product / c;
    const long long remainder = product % c;
    if (2 * std::llabs(remainder) >= std::llabs(static_cast<long long>(c)))
        quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min())
        return -1;
    return int(quotient);
}

void HimetricToLogical(QSize& size, int dpiX, int dpiY)
{
    size = QSize(MulDiv(size.width(), dpiX, himetricPerInch), MulDiv(size.height(), dpiY, himetricPerInch));
}

bool ResourcePicture::LoadFromResource(const ResourceModule& module, int id)
{
    const QByteArray bytes = module.Picture(id);
    if (bytes.isEmpty())
        return false;
    return LoadFromStream(bytes);
}

bool ResourcePicture::LoadFromStream(const QByteArray& bytes)
{
    picture = QImage();
    himetricSize = QSize();
    QImage loaded;
    if (!loaded.loadFromData(bytes) || loaded.isNull())
        return false;
    picture = loaded;
    himetricSize = QSize(
        MulDiv(picture.width(), himetricPerInch, pictureDpi), MulDiv(picture.height(), himetricPerInch, pictureDpi));
    return true;
}

QSize ResourcePicture::GetImageSize(const QPainter& dc) const
{
    if (picture.isNull())
        return QSize(0, 0);
    QSize size = himetricSize;
    const QPaintDevice* device = dc.device();
    HimetricToLogical(size, device ? device->logicalDpiX() : pictureDpi, device ? device->logicalDpiY() : pictureDpi);
    return size;
}

bool ResourcePicture::Render(PixRect& target, QPainter& dc) const
{
    if (target.right == target.left && target.bottom == target.top) {
        const QSize size = GetImageSize(dc);
        // The natural size becomes the right and bottom coordinates themselves, not offsets from
        // left and top: the header keeps the rectangle Render leaves as its logo's, and the view's
        // logo click tests those coordinates.
        target.right = size.width();
        target.bottom = size.height();
    }
    // A zero or inverted extent shows nothing (Qt would mirror an inverted one).
    if (picture.isNull() || target.Width() <= 0 || target.Height() <= 0)
        return true;
    dc.drawImage(target.ToQRect(), picture);
    return true;
}
