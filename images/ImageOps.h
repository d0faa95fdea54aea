#pragma once
// Pixel operations of the raster library: grey conversion, binarisation, polarity, inversion, cropping
// and size reduction. Files and conversions hold ink as set bits; the page holder keeps the paper as set
// bits (NormalizeBilevelPolarity).

#include "images/RasterImage.h"

#include <functional>

// Grey targets of the source's size and dots per inch; -4 when the source is not of the named kind.
int GreyFromRgb24(RasterImage* target, const RasterImage* source);
int GreyFromRgb32(RasterImage* target, const RasterImage* source);
int GreyFromWord16(RasterImage* target, const RasterImage* source);
// GreyFromRgb24, GreyFromRgb32 or GreyFromWord16 by the source's kind; -4 for other kinds.
int GreyFromColour(RasterImage* target, const RasterImage* source);
// Frees the 24-bit source (pixels and record) whatever happens.
RasterImage* ConvertToGreyAndFree(RasterImage* rgb24);

// Pixels below the threshold become ink (set bits).
int BinarizeGrey(RasterImage* target, const RasterImage* grey, int threshold);
int BinarizeImage(RasterImage* image, int threshold);
// The same with another way of thresholding the grey page (`binarize` makes a bilevel target from it).
int BinarizeImageWith(RasterImage* image,
                      const std::function<int(RasterImage*, const RasterImage*)>& binarize);

RasterImage* ResizeBilevel(const RasterImage* image, int newWidth, int newHeight, int threshold);
int ResizeToGrey(RasterImage* target, const RasterImage* bilevel, int newWidth, int newHeight);
int ReduceHalfToGrey(RasterImage* target, const RasterImage* bilevel);

void GreyHistogram(const RasterImage* grey, double histogram[256]);
// The automatic threshold of a grey page, 20 to 254 (-4 for an image that is not 8-bit).
int ComputeAutoThreshold(const RasterImage* grey);
double BlackFraction(const RasterImage* bilevel);

int Invert(RasterImage* image);
int InvertImage(RasterImage* image);
// The rectangle is clipped to the image.
int SetBitsInRect(RasterImage* bilevel, int x, int y, int width, int height, int value);
RasterImage* CropImage(const RasterImage* image, int x, int y, int width, int height);

int ThresholdPageImage(RasterImage** handle, int threshold);
// The record takes `result`'s pixels in place of its own (freed), keeping where the picture came from.
void TakeOverImage(RasterImage* image, RasterImage& result);
void NormalizeBilevelPolarity(RasterImage** handle, RasterImage** reference);
