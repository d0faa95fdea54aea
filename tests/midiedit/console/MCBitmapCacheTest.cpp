/*
 * Checks that the console's picture cache loads each requested picture once, does not remember a
 * miss, and finds the program's own pictures and hand cursor. The cache is one shared instance, so
 * the tests that use a temporary resource folder empty it before they start and again at the end.
 */
#include "midiedit/console/MCBitmapCache.h"
#include "platform/res/Resources.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

namespace {

// A resource tree of its own for the test, put back when it ends.
struct OwnResources
{
    vl::test::TempDir folder;
    // Initialised before the constructor body switches folders, so it holds the folder to go back
    // to.
    std::string saved = vl::Resources::instance().folder();
    OwnResources()
    {
        // QImage::save does not create directories, so the folder must exist before picture()
        // writes to it.
        QDir().mkpath(QString::fromStdString(folder.file("bitmaps")));
        vl::Resources::instance().setFolder(folder.path());
    }
    // Runs before the members are destroyed, so the resources leave the temporary folder while it
    // still exists.
    ~OwnResources() { vl::Resources::instance().setFolder(saved); }
    void picture(UINT id, int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(QString::fromStdString(folder.file("bitmaps/" + std::to_string(id) + ".png")));
    }
};

} // namespace

TEST(CMCBitmapCache, LoadsAPictureOnceAndKeepsItsSize)
{
    OwnResources res;
    CMCBitmapCache& cache = CMCBitmapCache::Instance();
    cache.Clear();
    res.picture(4711, 10, 8);
    CSize size;
    HBITMAP first = cache.GetBitmap(4711, &size);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(size, CSize(10, 8));
    // A changed file is not read again: the cache answers with what it loaded.
    res.picture(4711, 20, 20);
    EXPECT_EQ(cache.GetBitmap(4711, &size), first);
    EXPECT_EQ(size, CSize(10, 8));
    // Otherwise the temporary 10 x 8 picture would still answer for this id in later tests.
    cache.Clear();
}

TEST(CMCBitmapCache, AMissingPictureIsNotRememberedSoALaterRequestFindsIt)
{
    OwnResources res;
    CMCBitmapCache& cache = CMCBitmapCache::Instance();
    cache.Clear();
    EXPECT_EQ(cache.GetBitmap(4712), nullptr);
    // The file appears only after the failed request, and without a Clear in between.
    res.picture(4712, 6, 6);
    EXPECT_NE(cache.GetBitmap(4712), nullptr);
    EXPECT_EQ(cache.GetCursor(4713), nullptr);
    cache.Clear();
}

TEST(CMCBitmapCache, TheConsolePicturesAndTheHandCursorAreInTheProgramResources)
{
    CMCBitmapCache& cache = CMCBitmapCache::Instance();
    for (UINT id : {148u, 149u, 150u, 151u,   152u,   153u,   154u,   155u,   156u, 761u,
                    762u, 763u, 764u, 20813u, 20814u, 20815u, 20817u, 20819u, 652u, 667u})
        EXPECT_NE(cache.GetBitmap(id), nullptr) << id;
    HCURSOR hand = cache.GetCursor(219);
    EXPECT_NE(hand, nullptr);
    EXPECT_EQ(cache.GetCursor(219), hand);
}
