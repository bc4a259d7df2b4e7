/*
 * Runs programs for the tests, on a virtual X server where needed, and handles the pictures they
 * leave. zrtest_underx runs the scenario script through zrtest_program, then loads picture.ppm
 * from the working directory. The picture can be searched by colour with count, or kept as a PNG.
 */
#include "zrtestx.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <zlib.h>

#include "zrtest.h"

// The tolerance is inclusive and applies to each channel separately: with 2, a wanted 100 accepts
// 98 to 102.
int zrpicture::count(int r, int g, int b, int tolerance) const
{
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (std::abs(rgb[i] - r) <= tolerance && std::abs(rgb[i + 1] - g) <= tolerance &&
            std::abs(rgb[i + 2] - b) <= tolerance)
            n++;
    return n;
}

zrpicture zrtest_readppm(const std::string& path)
{
    zrpicture p;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int w = 0, h = 0, max = 0;
    if (!(in >> magic >> w >> h >> max) || magic != "P6" || max != 255 || w <= 0 || h <= 0 ||
        w > 16384 || h > 16384)
        return p;
    // Exactly one whitespace byte separates the header from the pixels; skipping more could
    // swallow pixel bytes such as 10 or 32.
    in.get();
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    if (!in.read((char*)rgb.data(), (std::streamsize)rgb.size())) return p;
    p.width = w, p.height = h, p.rgb = std::move(rgb);
    return p;
}

namespace {
// The length counts the data alone, while the checksum covers type and data. Numbers go out high
// byte first: 300 becomes 0, 0, 1, 44.
void pngchunk(std::string& out, const char* type, const std::string& data)
{
    auto be32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back((char)(v >> s));
    };
    be32((uint32_t)data.size());
    std::string body = std::string(type, 4) + data;
    out += body;
    be32((uint32_t)crc32(0, (const Bytef*)body.data(), (uInt)body.size()));
}
}   // namespace

void zrtest_writepng(const zrpicture& p, const std::string& path)
{
    std::string raw;
    for (int y = 0; y < p.height; y++) {
        // Each row starts with filter type 0, meaning unfiltered, so a row 2 pixels wide takes 7
        // bytes.
        raw.push_back(0);
        raw.append((const char*)p.at(0, y), (size_t)p.width * 3);
    }
    // compressBound gives the worst case; compress then stores the real length in size, and the
    // string is cut to it.
    uLongf size = compressBound((uLong)raw.size());
    std::string packed(size, 0);
    compress((Bytef*)packed.data(), &size, (const Bytef*)raw.data(), (uLong)raw.size());
    packed.resize(size);
    std::string header;
    for (uint32_t v : {(uint32_t)p.width, (uint32_t)p.height})
        for (int s = 24; s >= 0; s -= 8) header.push_back((char)(v >> s));
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string out = "\x89PNG\r\n\x1a\n";
    pngchunk(out, "IHDR", header);
    pngchunk(out, "IDAT", packed);
    pngchunk(out, "IEND", "");
    zrtest_writefile(path, out);
}

// The leading assignment reaches only the first simple command, so command should be a single one,
// though more assignments may precede it.
zrrun zrtest_program(const std::string& command)
{
    zrrun r;
    r.output = zrtest_run("ASAN_OPTIONS=detect_leaks=0 " + command + " 2>&1", &r.status);
    return r;
}

zrrun zrtest_underx(const std::string& scenario, const std::string& program)
{
    // A picture left by an earlier run would otherwise pass for this one's if the scenario wrote
    // none.
    std::remove("picture.ppm");
    zrrun r = zrtest_program("ZRGRAB=" + zrtest_binarydir() + "/tests/zrgrab SDL_VIDEODRIVER=x11 "
                             "xvfb-run -a -s '-screen 0 1024x768x24' " + zrtest_sourcedir() +
                             "/tests/program/xvfb_scenario.sh " + scenario + " " + program);
    r.picture = zrtest_readppm("picture.ppm");
    const char* keep = std::getenv("ZRTEST_PICTURES");
    if (keep && *keep && r.picture.width) {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        // A second picture from the same test replaces the first, as both get the same name.
        std::string name = t ? std::string(t->test_suite_name()) + "." + t->name() : scenario;
        zrtest_writepng(r.picture, std::string(keep) + "/" + name + ".png");
    }
    return r;
}

std::string zrtest_zelvane()
{
    return zrtest_binarydir() + "/zelvane";
}

std::string zrtest_zrcheck()
{
    return zrtest_binarydir() + "/tests/zrcheck";
}
