// check-screenshots: looks in the pictures of a scripted window run (assets/Scripts/
// window-check.json, see tools/window-check) for what each must show, by colour and place, never
// by comparing whole pictures with stored ones:
//   check-screenshots FOLDER
// reads FOLDER/{menu,run1,run2,win,ad,adover,after}.png, prints one line per check and exits 1
// when any fails.
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    bool Empty() const { return width <= 0 || height <= 0; }
};

struct Rgb {
    int r, g, b;
};

Picture Load(const std::string& file) {
    Picture picture;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &picture.width, &picture.height, &channels, 3);
    if (data == nullptr) {
        std::fprintf(stderr, "%s: cannot read the picture: %s\n", file.c_str(),
                     stbi_failure_reason());
        return {};
    }
    picture.rgb.assign(data, data + static_cast<std::size_t>(picture.width) * picture.height * 3);
    stbi_image_free(data);
    return picture;
}

// The share (0..1) of the pixels in the band of rows [top, bottom) (fractions of the height) and
// columns [left, right) that pass `test`.
double Share(const Picture& picture, double top, double bottom, double left, double right,
             const std::function<bool(const Rgb&)>& test) {
    const int y0 = static_cast<int>(top * picture.height);
    const int y1 = static_cast<int>(bottom * picture.height);
    const int x0 = static_cast<int>(left * picture.width);
    const int x1 = static_cast<int>(right * picture.width);
    long passed = 0;
    long all = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p =
                &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
            passed += test({p[0], p[1], p[2]}) ? 1 : 0;
            ++all;
        }
    }
    return all == 0 ? 0.0 : static_cast<double>(passed) / static_cast<double>(all);
}

std::function<bool(const Rgb&)> Near(Rgb colour, int tolerance = 14) {
    return [colour, tolerance](const Rgb& p) {
        return std::abs(p.r - colour.r) <= tolerance && std::abs(p.g - colour.g) <= tolerance &&
               std::abs(p.b - colour.b) <= tolerance;
    };
}

// Shaded enemy colours: clearly green or clearly red, whatever the light (the pale track and
// the sky are neither).
bool EnemyGreen(const Rgb& p) {
    return p.g > p.r + 70 && p.g > p.b + 70;
}
bool EnemyRed(const Rgb& p) {
    return p.r > p.g + 90 && p.r > p.b + 90;
}

// The scene's and the card's colours (assets/Scenes/Main.json, app/window/AdCard.h).
constexpr Rgb kShopButton{0xE6, 0x91, 0x38};
constexpr Rgb kProgressFill{0x6A, 0xA8, 0x4F};
constexpr Rgb kWinPanel{0x6A, 0xA8, 0x4F};
constexpr Rgb kOkButton{0x99, 0x99, 0x99};
constexpr Rgb kCardBackground{20, 23, 41};
constexpr Rgb kCardClose{237, 77, 61};

int failures = 0;

void Check(const char* what, bool passed, double figure) {
    std::printf("%s  %-66s (%.4f)\n", passed ? "ok  " : "FAIL", what, figure);
    failures += passed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: check-screenshots FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    const Picture menu = Load(folder + "/menu.png");
    const Picture run1 = Load(folder + "/run1.png");
    const Picture run2 = Load(folder + "/run2.png");
    const Picture win = Load(folder + "/win.png");
    const Picture ad = Load(folder + "/ad.png");
    const Picture adOver = Load(folder + "/adover.png");
    const Picture after = Load(folder + "/after.png");
    for (const Picture* picture : {&menu, &run1, &run2, &win, &ad, &adOver, &after}) {
        if (picture->Empty())
            return 1;
    }

    // The menu: its shop button, and no progress bar yet.
    const double shop = Share(menu, 0.0, 1.0, 0.0, 1.0, Near(kShopButton));
    Check("menu: the shop button's orange is on screen", shop > 0.002, shop);
    const double menuFill = Share(menu, 0.0, 0.1, 0.0, 1.0, Near(kProgressFill));
    Check("menu: no progress fill before the run", menuFill < 0.001, menuFill);

    // A run: enemies of both colours ahead of the character, and the progress fill growing.
    for (const auto& [name, picture] : {std::pair{"run1", &run1}, std::pair{"run2", &run2}}) {
        const double green = Share(*picture, 0.08, 0.44, 0.0, 1.0, EnemyGreen);
        const double red = Share(*picture, 0.08, 0.44, 0.0, 1.0, EnemyRed);
        Check((std::string(name) + ": green enemies ahead of the character").c_str(), green > 0.002,
              green);
        Check((std::string(name) + ": red enemies ahead of the character").c_str(), red > 0.0005,
              red);
    }
    const double fill1 = Share(run1, 0.0, 0.1, 0.0, 1.0, Near(kProgressFill));
    const double fill2 = Share(run2, 0.0, 0.1, 0.0, 1.0, Near(kProgressFill));
    Check("run1: the progress fill has begun", fill1 > 0.001, fill1);
    Check("run2: the progress fill has grown since run1", fill2 > fill1 * 1.3, fill2 - fill1);

    // The win popup: its green panel across the upper middle, its grey button lower down.
    const double panel = Share(win, 0.15, 0.3, 0.2, 0.8, Near(kWinPanel));
    Check("win: the win popup's panel", panel > 0.5, panel);
    const double okButton = Share(win, 0.6, 0.85, 0.0, 1.0, Near(kOkButton));
    Check("win: the popup's plain button", okButton > 0.01, okButton);

    // The rewarded ad: a card over everything, closable only once its time is over.
    const double card = Share(ad, 0.0, 1.0, 0.0, 1.0, Near(kCardBackground, 6));
    Check("ad: the advertisement card covers the screen", card > 0.5, card);
    const double earlyClose = Share(ad, 0.0, 1.0, 0.0, 1.0, Near(kCardClose));
    Check("ad: no close button while the ad's time runs", earlyClose < 0.001, earlyClose);
    const double close = Share(adOver, 0.0, 1.0, 0.0, 1.0, Near(kCardClose));
    Check("adover: the close button once the time is over", close > 0.01, close);
    const double afterCard = Share(after, 0.0, 1.0, 0.0, 1.0, Near(kCardBackground, 6));
    Check("after: the card is gone once closed", afterCard < 0.2, afterCard);

    std::printf("%s\n",
                failures == 0 ? "every screenshot check passed" : "some screenshot checks failed");
    return failures == 0 ? 0 : 1;
}
