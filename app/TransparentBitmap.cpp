#include "app/TransparentBitmap.h"

#include "platform/gdi/DC.h"

// The classic mask technique: a monochrome mask that is white where the bitmap has the transparent
// colour keeps the destination there (AND), the bitmap with those pixels blacked out is ORed on top.
void DrawTransparentBitmap(CDC* dc, CBitmap* bitmap, int x, int y, int width, int height,
                           COLORREF transparent, int xSrc, int ySrc)
{
    if (!dc || !bitmap || width <= 0 || height <= 0)
        return;
    CDC image, save, mask, inverse;
    if (!image.CreateCompatibleDC(dc) || !save.CreateCompatibleDC(dc) || !mask.CreateCompatibleDC(dc) ||
        !inverse.CreateCompatibleDC(dc))
        return;
    CBitmap saveBits, maskBits, inverseBits;
    if (!saveBits.CreateCompatibleBitmap(dc, width, height) ||
        !maskBits.CreateBitmap(width, height, 1, 1, nullptr) ||
        !inverseBits.CreateBitmap(width, height, 1, 1, nullptr))
        return;
    CBitmap* oldImage = image.SelectObject(bitmap);
    CBitmap* oldSave = save.SelectObject(&saveBits);
    CBitmap* oldMask = mask.SelectObject(&maskBits);
    CBitmap* oldInverse = inverse.SelectObject(&inverseBits);

    save.BitBlt(0, 0, width, height, &image, xSrc, ySrc, SRCCOPY);
    const COLORREF imageBack = image.SetBkColor(transparent);
    mask.BitBlt(0, 0, width, height, &image, xSrc, ySrc, SRCCOPY);
    inverse.BitBlt(0, 0, width, height, &mask, 0, 0, NOTSRCCOPY);

    // A monochrome source paints its black in the text colour and its white in the background colour.
    const COLORREF destText = dc->SetTextColor(RGB(0, 0, 0));
    const COLORREF destBack = dc->SetBkColor(RGB(255, 255, 255));
    dc->BitBlt(x, y, width, height, &mask, 0, 0, SRCAND);
    image.SetTextColor(RGB(0, 0, 0));
    image.SetBkColor(RGB(255, 255, 255));
    image.BitBlt(xSrc, ySrc, width, height, &inverse, 0, 0, SRCAND);
    dc->BitBlt(x, y, width, height, &image, xSrc, ySrc, SRCPAINT);
    image.BitBlt(xSrc, ySrc, width, height, &save, 0, 0, SRCCOPY);
    dc->SetTextColor(destText);
    dc->SetBkColor(destBack);
    image.SetBkColor(imageBack);

    image.SelectObject(oldImage);
    save.SelectObject(oldSave);
    mask.SelectObject(oldMask);
    inverse.SelectObject(oldInverse);
}
