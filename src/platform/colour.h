#pragma once
// The colour type that the player's settings, skins and drawing code exchange: a Windows colour
// value in 0x00BBGGRR order (red in the lowest byte), as settings and skin files store it. Qt's own
// QRgb is 0xAARRGGBB; the conversions below are the only place where the two orders meet.

#include <QColor>

#include <cstdint>

struct TColor {
    std::uint32_t bgr = 0; // 0x00BBGGRR; the high byte is kept but is not part of the colour

    constexpr TColor() = default;
    constexpr explicit TColor(std::uint32_t value) : bgr(value) {}

    // From components 0..255 (each taken modulo 256).
    static constexpr TColor FromRgb(int red, int green, int blue) {
        return TColor(static_cast<std::uint32_t>(red & 0xFF) |
                      static_cast<std::uint32_t>(green & 0xFF) << 8 |
                      static_cast<std::uint32_t>(blue & 0xFF) << 16);
    }

    constexpr int Red() const { return static_cast<int>(bgr & 0xFF); }
    constexpr int Green() const { return static_cast<int>(bgr >> 8 & 0xFF); }
    constexpr int Blue() const { return static_cast<int>(bgr >> 16 & 0xFF); }

    // An opaque QColor of the same red, green and blue.
    QColor ToQColor() const { return QColor(Red(), Green(), Blue()); }

    // The red, green and blue of a QColor; its alpha is dropped.
    static TColor FromQColor(const QColor& colour) {
        const QColor rgb = colour.toRgb();
        return FromRgb(rgb.red(), rgb.green(), rgb.blue());
    }

    friend constexpr bool operator==(TColor, TColor) = default;
};
