// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The variants' tables and the choice among them (see simd.h).
#include "platform/simd/simd.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/simd/kernels.h"

#if defined(PEXA_SIMD_HAVE_AVX512)
#include <cpuid.h>
#endif

namespace plat::simd {

namespace {

// What the processor offers, asked once: under a hypervisor each CPUID
// traps, microseconds a time.
struct Features {
    bool avx512bw = false;    // AVX-512 F and BW, BMI1 and LZCNT
    bool avx512vbmi = false;  // and AVX-512 VBMI
};

const Features& CpuFeatures() {
    static const Features features = [] {
        Features f;
#if defined(PEXA_SIMD_HAVE_AVX512)
        __builtin_cpu_init();  // may run before the library's own start-up
        // LZCNT (CPUID 0x80000001, ECX bit 5) by hand: not every compiler's
        // __builtin_cpu_supports knows it.
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        const bool lzcnt = __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) && (ecx & (1u << 5)) != 0;
        f.avx512bw = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                     __builtin_cpu_supports("bmi") && lzcnt;
        f.avx512vbmi = f.avx512bw && __builtin_cpu_supports("avx512vbmi");
#endif
        return f;
    }();
    return features;
}

struct Tables {
    Kernels table[std::size(kVariants)];
    bool built[std::size(kVariants)] = {};
};

// Every variant built in, each table the one before with its own kernels.
const Tables& AllTables() {
    static const Tables tables = [] {
        Tables t;
        Kernels k{};
        auto add = [&](Variant v) {
            k.variant = v;
            t.table[size_t(v)] = k;
            t.built[size_t(v)] = true;
        };
        portable::Fill(&k);
        add(Variant::Portable);
#if defined(PEXA_SIMD_HAVE_SSE2)
        sse2::Fill(&k);
        add(Variant::Sse2);
#endif
#if defined(PEXA_SIMD_HAVE_AVX512)
        avx512bw::Fill(&k);
        add(Variant::Avx512Bw);
        avx512vbmi::Fill(&k);
        add(Variant::Avx512Vbmi);
#endif
        return t;
    }();
    return tables;
}

}  // namespace

const char* VariantName(Variant variant) {
    switch (variant) {
        case Variant::Portable:
            return "portable";
        case Variant::Sse2:
            return "sse2";
        case Variant::Avx512Bw:
            return "avx512bw";
        case Variant::Avx512Vbmi:
            return "avx512vbmi";
    }
    return "?";
}

std::optional<Variant> ParseVariant(std::string_view name) {
    for (Variant v : kVariants) {
        if (name == VariantName(v)) return v;
    }
    return std::nullopt;
}

bool Built(Variant variant) { return AllTables().built[size_t(variant)]; }

bool Supported(Variant variant) {
    if (!Built(variant)) return false;
    switch (variant) {
        case Variant::Portable:
        case Variant::Sse2:
            return true;
        case Variant::Avx512Bw:
            return CpuFeatures().avx512bw;
        case Variant::Avx512Vbmi:
            return CpuFeatures().avx512vbmi;
    }
    return false;
}

const Kernels* KernelsFor(Variant variant) {
    return Supported(variant) ? &AllTables().table[size_t(variant)] : nullptr;
}

Variant Choose(const char* requested, bool* rejected) {
    if (rejected != nullptr) *rejected = false;
    if (requested != nullptr && *requested != '\0') {
        const std::optional<Variant> named = ParseVariant(requested);
        if (named && Supported(*named)) return *named;
        if (rejected != nullptr) *rejected = true;
    }
    Variant best = Variant::Portable;
    for (Variant v : kVariants) {
        if (Supported(v)) best = v;
    }
    return best;
}

namespace {

// The program's own choice, made at its first call.
const Kernels* Chosen() {
    static const Kernels* const chosen = [] {
        const char* requested = std::getenv("PEXA_SIMD");
        bool rejected = false;
        const Variant variant = Choose(requested, &rejected);
        if (rejected) {
            std::fprintf(stderr, "pexa: PEXA_SIMD=%s is not available here; using %s\n", requested,
                         VariantName(variant));
        }
        return KernelsFor(variant);
    }();
    return chosen;
}

}  // namespace

namespace detail {

std::atomic<const Kernels*> g_active{nullptr};

const Kernels& ChooseAtFirstUse() {
    // A table put in by Use() meanwhile stays.
    const Kernels* expected = nullptr;
    g_active.compare_exchange_strong(expected, Chosen(), std::memory_order_relaxed);
    return *g_active.load(std::memory_order_relaxed);
}

}  // namespace detail

const Kernels* Use(const Kernels* kernels) {
    const Kernels* before = detail::g_active.exchange(kernels != nullptr ? kernels : Chosen(),
                                                      std::memory_order_relaxed);
    return before != nullptr ? before : Chosen();
}

}  // namespace plat::simd
