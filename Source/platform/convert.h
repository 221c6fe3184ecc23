// 8-bit indexed pixels to 32-bit pixels through a 256-entry table, in the
// fastest way the processor offers: picked once, at the first call, from the
// processor's features (or from PEXA_CONVERT=portable|avx512vbmi).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace plat {

// dst: height rows of width 32-bit pixels, rows dstPitchBytes bytes apart (a
// multiple of 4); src: height rows of width indexes, rows srcPitch bytes
// apart. Each dst pixel becomes lut[its src index]. width, height >= 0; the
// regions must not overlap.
void ConvertIndexed(uint32_t* dst, ptrdiff_t dstPitchBytes, const uint8_t* src, ptrdiff_t srcPitch, int width,
                    int height, const uint32_t lut[256]);

enum class ConvertVariant {
    Portable,    // plain C++: one table load per pixel
    Avx512Vbmi,  // x86-64 with AVX-512 VBMI: byte-plane lookups with vpermt2b
};

using ConvertFunction = void (*)(uint32_t* dst, ptrdiff_t dstPitchBytes, const uint8_t* src, ptrdiff_t srcPitch,
                                 int width, int height, const uint32_t lut[256]);

// "portable", "avx512vbmi".
const char* ConvertVariantName(ConvertVariant variant);
std::optional<ConvertVariant> ParseConvertVariant(std::string_view name);

// Built into this program and runnable on this processor.
bool ConvertVariantSupported(ConvertVariant variant);
// The variant itself (for tests and benchmarks); null when not supported.
ConvertFunction ConvertFunctionFor(ConvertVariant variant);

// The variant a PEXA_CONVERT value asks for when it is supported, else the
// fastest supported one. `rejected` (may be null) is set when the value was
// set but named no supported variant.
ConvertVariant ChooseConvertVariant(const char* requested, bool* rejected);

// The variant ConvertIndexed uses (chosen at the first call of either).
ConvertVariant ActiveConvertVariant();
inline const char* ActiveConvertName() { return ConvertVariantName(ActiveConvertVariant()); }

}  // namespace plat
