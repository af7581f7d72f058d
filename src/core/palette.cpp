// The theme palette: nine theme palettes cross-faded along the distance
// walked, tinted by the season of the current segment and by the holiday,
// and the sun or moon that goes with them.
#include <algorithm>
#include <cmath>

#include "pl_draw.h"

namespace {
// A float word of a palette row, stored as its bits.
constexpr u32 FW(f32 v) { return std::bit_cast<u32>(v); }
}  // namespace

const u32 PALS[PL_NTHEMES][PL_PAL_WORDS] = {
    {
        0x62B8F5u,  // pal_sky_top
        0x8FD0FAu,  // pal_sky_mid
        0xC4ECFFu,  // pal_sky_low
        0xFFE45Eu,  // pal_body_col
        0u,  // pal_body_kind
        FW(0.22f),  // pal_body_y
        FW(0.0f),  // pal_stars
        0xFFFFFFu,  // pal_cloud
        0xD4EAF7u,  // pal_cloud_low
        0x9DC9D8u,  // pal_bg0
        0x7DBF8Eu,  // pal_bg1
        0x4FA867u,  // pal_bg2
        0xFFFFFFu,  // pal_snow
        FW(0.35f),  // pal_mount
        FW(0.0f),  // pal_snow_k
        0xB4F08Eu,  // pal_grass0
        0x7DDB5Cu,  // pal_grass1
        0x4FB04Au,  // pal_grass2
        0x4FB04Au,  // pal_grass3
        0x95E873u,  // pal_grass_hi
        0x8C5A2Fu,  // pal_dirt0
        0x744623u,  // pal_dirt1
        0xB27A43u,  // pal_dirt2
        0x3FA34Du,  // pal_leaf0
        0x2E7D3Au,  // pal_leaf1
        0x7A4A24u,  // pal_trunk
        0xFF6FA3u,  // pal_acc0
        0xFFD23Fu,  // pal_acc1
        0x3FA7F0u,  // pal_water0
        0xA8E4FFu,  // pal_water1
        0u,  // pal_deco_a
        8u,  // pal_deco_b
        0u,  // pal_props
        2u,  // pal_ambient
    },
    {
        0x56B5F0u,  // pal_sky_top
        0xA9DCEFu,  // pal_sky_mid
        0xFFEFC0u,  // pal_sky_low
        0xFFF2A0u,  // pal_body_col
        0u,  // pal_body_kind
        FW(0.18f),  // pal_body_y
        FW(0.0f),  // pal_stars
        0xFFF8E6u,  // pal_cloud
        0xF0DDB8u,  // pal_cloud_low
        0xE8C58Au,  // pal_bg0
        0xD9A863u,  // pal_bg1
        0xC48A45u,  // pal_bg2
        0xFFFFFFu,  // pal_snow
        FW(0.0f),  // pal_mount
        FW(0.0f),  // pal_snow_k
        0xFBE9A8u,  // pal_grass0
        0xF0CF7Au,  // pal_grass1
        0xD3A94Fu,  // pal_grass2
        0xD3A94Fu,  // pal_grass3
        0xFFF3C2u,  // pal_grass_hi
        0xC48F4Au,  // pal_dirt0
        0xA8742Fu,  // pal_dirt1
        0xDDAA66u,  // pal_dirt2
        0x3F9B4Fu,  // pal_leaf0
        0x2E7A3Eu,  // pal_leaf1
        0x8A5A2Bu,  // pal_trunk
        0xFF6F91u,  // pal_acc0
        0xFFD23Fu,  // pal_acc1
        0x2FB6D8u,  // pal_water0
        0x9CF0F8u,  // pal_water1
        2u,  // pal_deco_a
        7u,  // pal_deco_b
        2u,  // pal_props
        6u,  // pal_ambient
    },
    {
        0xF6B36Bu,  // pal_sky_top
        0xFFD08Au,  // pal_sky_mid
        0xFFEBC2u,  // pal_sky_low
        0xFFF0B0u,  // pal_body_col
        0u,  // pal_body_kind
        FW(0.34f),  // pal_body_y
        FW(0.0f),  // pal_stars
        0xFFF0DCu,  // pal_cloud
        0xF1C9A0u,  // pal_cloud_low
        0xD9A878u,  // pal_bg0
        0xC97D3Fu,  // pal_bg1
        0xA85A2Au,  // pal_bg2
        0xFFFFFFu,  // pal_snow
        FW(0.2f),  // pal_mount
        FW(0.0f),  // pal_snow_k
        0xF2E48Eu,  // pal_grass0
        0xD9B445u,  // pal_grass1
        0xB8862Bu,  // pal_grass2
        0xB8862Bu,  // pal_grass3
        0xF6EAA8u,  // pal_grass_hi
        0x7A4A28u,  // pal_dirt0
        0x5F3820u,  // pal_dirt1
        0xA06A3Cu,  // pal_dirt2
        0xE8642Au,  // pal_leaf0
        0xC9401Eu,  // pal_leaf1
        0x6B3E1Fu,  // pal_trunk
        0xFFB020u,  // pal_acc0
        0xE8442Au,  // pal_acc1
        0x3B8FD0u,  // pal_water0
        0x9ACBF0u,  // pal_water1
        0u,  // pal_deco_a
        0u,  // pal_deco_b
        0u,  // pal_props
        1u,  // pal_ambient
    },
    {
        0x2A2063u,  // pal_sky_top
        0xB03E7Fu,  // pal_sky_mid
        0xFF9C5Au,  // pal_sky_low
        0xFFD38Au,  // pal_body_col
        0u,  // pal_body_kind
        FW(0.66f),  // pal_body_y
        FW(0.2f),  // pal_stars
        0xFF8F7Au,  // pal_cloud
        0xB5457Au,  // pal_cloud_low
        0x7A3C86u,  // pal_bg0
        0x542A6Eu,  // pal_bg1
        0x3A1F52u,  // pal_bg2
        0xFFFFFFu,  // pal_snow
        FW(0.5f),  // pal_mount
        FW(0.0f),  // pal_snow_k
        0x9FD67Au,  // pal_grass0
        0x5FB84Fu,  // pal_grass1
        0x3A8A3Eu,  // pal_grass2
        0x3A8A3Eu,  // pal_grass3
        0x7FD068u,  // pal_grass_hi
        0x6B4426u,  // pal_dirt0
        0x54331Cu,  // pal_dirt1
        0x8A5A32u,  // pal_dirt2
        0x2F7D4Au,  // pal_leaf0
        0x1F5C3Au,  // pal_leaf1
        0x4A2E1Cu,  // pal_trunk
        0xFFD23Fu,  // pal_acc0
        0xFF6A3Au,  // pal_acc1
        0x3A5FC8u,  // pal_water0
        0x8FB0F0u,  // pal_water1
        5u,  // pal_deco_a
        0u,  // pal_deco_b
        0u,  // pal_props
        5u,  // pal_ambient
    },
    {
        0x1A0606u,  // pal_sky_top
        0x4A1010u,  // pal_sky_mid
        0xA02A14u,  // pal_sky_low
        0xFF5A2Au,  // pal_body_col
        0u,  // pal_body_kind
        FW(0.6f),  // pal_body_y
        FW(0.3f),  // pal_stars
        0x371F1Fu,  // pal_cloud
        0x2A1414u,  // pal_cloud_low
        0x5A1612u,  // pal_bg0
        0x3A0E0Eu,  // pal_bg1
        0x240808u,  // pal_bg2
        0xFFFFFFu,  // pal_snow
        FW(1.0f),  // pal_mount
        FW(0.0f),  // pal_snow_k
        0xB4F08Eu,  // pal_grass0
        0x7DDB5Cu,  // pal_grass1
        0x4FB04Au,  // pal_grass2
        0x4FB04Au,  // pal_grass3
        0x95E873u,  // pal_grass_hi
        0x8C5A2Fu,  // pal_dirt0
        0x744623u,  // pal_dirt1
        0xB27A43u,  // pal_dirt2
        0x2B1010u,  // pal_leaf0
        0x3A1818u,  // pal_leaf1
        0x1E0C0Cu,  // pal_trunk
        0xFF6A1Fu,  // pal_acc0
        0xFFC24Au,  // pal_acc1
        0xFF5A1Fu,  // pal_water0
        0xFFC24Au,  // pal_water1
        3u,  // pal_deco_a
        9u,  // pal_deco_b
        2u,  // pal_props
        3u,  // pal_ambient
    },
    {
        0x050818u,  // pal_sky_top
        0x0E1840u,  // pal_sky_mid
        0x24366Eu,  // pal_sky_low
        0xF4F1D0u,  // pal_body_col
        1u,  // pal_body_kind
        FW(0.24f),  // pal_body_y
        FW(1.0f),  // pal_stars
        0x2A3A78u,  // pal_cloud
        0x1C2858u,  // pal_cloud_low
        0x1C2A5Eu,  // pal_bg0
        0x131E48u,  // pal_bg1
        0x0C1432u,  // pal_bg2
        0xFFFFFFu,  // pal_snow
        FW(0.6f),  // pal_mount
        FW(0.0f),  // pal_snow_k
        0x8FD8A6u,  // pal_grass0
        0x4FAF72u,  // pal_grass1
        0x2F8654u,  // pal_grass2
        0x2F8654u,  // pal_grass3
        0xA8F0C0u,  // pal_grass_hi
        0x4A3322u,  // pal_dirt0
        0x392718u,  // pal_dirt1
        0x664830u,  // pal_dirt2
        0x1D6B52u,  // pal_leaf0
        0x134A3Bu,  // pal_leaf1
        0x2B1B12u,  // pal_trunk
        0x7DF9FFu,  // pal_acc0
        0xB58CFFu,  // pal_acc1
        0x1E4FB0u,  // pal_water0
        0x6FA0FFu,  // pal_water1
        1u,  // pal_deco_a
        6u,  // pal_deco_b
        1u,  // pal_props
        5u,  // pal_ambient
    },
    {
        0x1A0F3Cu,  // pal_sky_top
        0x6A3AA0u,  // pal_sky_mid
        0xF27AB6u,  // pal_sky_low
        0xFFE6F6u,  // pal_body_col
        1u,  // pal_body_kind
        FW(0.3f),  // pal_body_y
        FW(0.8f),  // pal_stars
        0xA56FD8u,  // pal_cloud
        0x7A47B0u,  // pal_cloud_low
        0x5A2F8Eu,  // pal_bg0
        0x43226Eu,  // pal_bg1
        0x2E1752u,  // pal_bg2
        0xFFFFFFu,  // pal_snow
        FW(0.8f),  // pal_mount
        FW(0.0f),  // pal_snow_k
        0xA8F5D0u,  // pal_grass0
        0x55D9A8u,  // pal_grass1
        0x2FA882u,  // pal_grass2
        0x2FA882u,  // pal_grass3
        0xC8FFE6u,  // pal_grass_hi
        0x4B2F5Eu,  // pal_dirt0
        0x3A234Au,  // pal_dirt1
        0x6E4887u,  // pal_dirt2
        0x7A4BD0u,  // pal_leaf0
        0x5A32A8u,  // pal_leaf1
        0x2E1A44u,  // pal_trunk
        0xFF7AD9u,  // pal_acc0
        0x7DF9FFu,  // pal_acc1
        0x8A3AE0u,  // pal_water0
        0xE0A8FFu,  // pal_water1
        4u,  // pal_deco_a
        6u,  // pal_deco_b
        1u,  // pal_props
        7u,  // pal_ambient
    },
    {
        0x8FCFF2u,  // pal_sky_top
        0xC4E8FAu,  // pal_sky_mid
        0xF2FBFFu,  // pal_sky_low
        0xFFFBE0u,  // pal_body_col
        0u,  // pal_body_kind
        FW(0.26f),  // pal_body_y
        FW(0.0f),  // pal_stars
        0xFFFFFFu,  // pal_cloud
        0xD0E6F2u,  // pal_cloud_low
        0xCFE2F0u,  // pal_bg0
        0xA8C8E0u,  // pal_bg1
        0x88AECFu,  // pal_bg2
        0xFFFFFFu,  // pal_snow
        FW(1.0f),  // pal_mount
        FW(1.0f),  // pal_snow_k
        0xFFFFFFu,  // pal_grass0
        0xE6F3FBu,  // pal_grass1
        0xBFD9EAu,  // pal_grass2
        0xBFD9EAu,  // pal_grass3
        0xFFFFFFu,  // pal_grass_hi
        0x6D5A4Au,  // pal_dirt0
        0x574637u,  // pal_dirt1
        0x8B7561u,  // pal_dirt2
        0x2F6B5Au,  // pal_leaf0
        0x1F4E44u,  // pal_leaf1
        0x4A3526u,  // pal_trunk
        0xBFEFFFu,  // pal_acc0
        0xFFFFFFu,  // pal_acc1
        0x2F78C8u,  // pal_water0
        0xA8DCFFu,  // pal_water1
        1u,  // pal_deco_a
        4u,  // pal_deco_b
        2u,  // pal_props
        4u,  // pal_ambient
    },
    {
        0x3E5CB0u,  // pal_sky_top
        0xF29AC0u,  // pal_sky_mid
        0xFFE2A6u,  // pal_sky_low
        0xFFF3B0u,  // pal_body_col
        0u,  // pal_body_kind
        FW(0.62f),  // pal_body_y
        FW(0.2f),  // pal_stars
        0xFFC4D8u,  // pal_cloud
        0xE08FB0u,  // pal_cloud_low
        0xB58AC8u,  // pal_bg0
        0x8C6BB0u,  // pal_bg1
        0x5D4A8Cu,  // pal_bg2
        0xFFFFFFu,  // pal_snow
        FW(0.4f),  // pal_mount
        FW(0.0f),  // pal_snow_k
        0xB4F08Eu,  // pal_grass0
        0x7DDB5Cu,  // pal_grass1
        0x4FB04Au,  // pal_grass2
        0x4FB04Au,  // pal_grass3
        0x95E873u,  // pal_grass_hi
        0x8C5A2Fu,  // pal_dirt0
        0x744623u,  // pal_dirt1
        0xB27A43u,  // pal_dirt2
        0x4FB05Au,  // pal_leaf0
        0x3A8A48u,  // pal_leaf1
        0x7A4A24u,  // pal_trunk
        0xFF8FB8u,  // pal_acc0
        0xFFE066u,  // pal_acc1
        0x4FA8E8u,  // pal_water0
        0xBFE8FFu,  // pal_water1
        0u,  // pal_deco_a
        8u,  // pal_deco_b
        0u,  // pal_props
        2u,  // pal_ambient
    },
};

const i32 PAL_ORDER[PL_NTHEMES] = {0, 1, 2, 3, 4, 5, 6, 7, 8};

// How strongly each theme shows the seasons.
const f32 SEA_SUS[PL_NTHEMES] = {1.0f, 0.3f, 0.75f, 0.85f, 0.0f, 0.75f, 0.55f, 0.35f, 1.0f};

namespace {

// One season tint: the word moves toward target by amount * weight
// (times the sky brightness factor when bf is set).
struct pl_tint {
    i32 season;
    i32 word;
    u32 target;
    f32 amount;
    i32 bf;
};

static const pl_tint SEASON_TINT[] = {
    {0, PW_LEAF0, 0x62D45Au, 0.5f, 0},
    {0, PW_LEAF1, 0x35A85Au, 0.45f, 0},
    {0, PW_GRASS1, 0x92F26Au, 0.35f, 0},
    {0, PW_GRASS0, 0xCCFFA6u, 0.3f, 0},
    {0, PW_GRASS2, 0x58C050u, 0.3f, 0},
    {0, PW_GRASS_HI, 0xA8F58Au, 0.3f, 0},
    {0, PW_SKY_TOP, 0x5DB8FFu, 0.12f, 1},
    {0, PW_SKY_LOW, 0xDFF6FFu, 0.14f, 1},
    {0, PW_ACC0, 0xFF8FC8u, 0.3f, 0},
    {1, PW_LEAF0, 0x2F9B3Au, 0.35f, 0},
    {1, PW_LEAF1, 0x1F7A32u, 0.35f, 0},
    {1, PW_GRASS1, 0x6BD03Fu, 0.3f, 0},
    {1, PW_GRASS2, 0x3C9F2Eu, 0.3f, 0},
    {1, PW_SKY_TOP, 0x2F9BF0u, 0.25f, 1},
    {1, PW_SKY_MID, 0x7FC8FAu, 0.2f, 1},
    {1, PW_SKY_LOW, 0xDCF3FFu, 0.15f, 1},
    {1, PW_ACC1, 0xFFE040u, 0.3f, 0},
    {2, PW_LEAF0, 0xE86E22u, 0.88f, 0},
    {2, PW_LEAF1, 0xB83A18u, 0.88f, 0},
    {2, PW_GRASS0, 0xE8D880u, 0.65f, 0},
    {2, PW_GRASS1, 0xC9A244u, 0.65f, 0},
    {2, PW_GRASS2, 0x9A7424u, 0.65f, 0},
    {2, PW_GRASS3, 0x9A7424u, 0.65f, 0},
    {2, PW_GRASS_HI, 0xF0E4A0u, 0.65f, 0},
    {2, PW_SKY_TOP, 0xE9A86Au, 0.1f, 1},
    {2, PW_SKY_MID, 0xFFD7A0u, 0.18f, 1},
    {2, PW_SKY_LOW, 0xFFE9C6u, 0.22f, 1},
    {2, PW_ACC0, 0xFFB020u, 0.4f, 0},
    {3, PW_LEAF0, 0xCFE3ECu, 0.6f, 0},
    {3, PW_LEAF1, 0x93B2C6u, 0.55f, 0},
    {3, PW_GRASS0, 0xFFFFFFu, 0.95f, 0},
    {3, PW_GRASS1, 0xE8F3FBu, 0.92f, 0},
    {3, PW_GRASS2, 0xC2DAEBu, 0.9f, 0},
    {3, PW_GRASS3, 0xC2DAEBu, 0.9f, 0},
    {3, PW_GRASS_HI, 0xFFFFFFu, 0.9f, 0},
    {3, PW_SKY_TOP, 0xA9BED4u, 0.28f, 1},
    {3, PW_SKY_MID, 0xCDD9E6u, 0.3f, 1},
    {3, PW_SKY_LOW, 0xEEF3F8u, 0.3f, 1},
    {3, PW_CLOUD, 0xFFFFFFu, 0.4f, 0},
    {3, PW_CLOUD_LOW, 0xC4D2E0u, 0.4f, 0},
    {3, PW_BG0, 0xDCE8F2u, 0.38f, 1},
    {3, PW_BG1, 0xBFD2E2u, 0.3f, 1},
    {3, PW_BG2, 0xA3BDD3u, 0.22f, 1},
    {3, PW_WATER0, 0x2F6FB5u, 0.25f, 0},
    {3, PW_ACC0, 0xBFEFFFu, 0.3f, 0},
};

// One holiday tint: the word moves toward target by a fixed amount.
struct pl_hol_tint {
    i32 holiday;
    i32 word;
    u32 target;
    f32 amount;
};

static const pl_hol_tint HOL_TINT[] = {
    {PL_HOL_XMAS_EVE, PW_SKY_TOP, 0x101C4Au, 0.8f},
    {PL_HOL_XMAS_EVE, PW_SKY_MID, 0x26397Au, 0.72f},
    {PL_HOL_XMAS_EVE, PW_SKY_LOW, 0x7A8CC8u, 0.55f},
    {PL_HOL_XMAS_EVE, PW_CLOUD, 0x8C9CD0u, 0.55f},
    {PL_HOL_XMAS_EVE, PW_CLOUD_LOW, 0x5A6AA8u, 0.55f},
    {PL_HOL_XMAS_EVE, PW_BG0, 0x34457Eu, 0.42f},
    {PL_HOL_XMAS_EVE, PW_BG1, 0x3E5088u, 0.38f},
    {PL_HOL_XMAS_EVE, PW_BG2, 0x4B5E96u, 0.34f},
    {PL_HOL_XMAS, PW_SKY_TOP, 0x6FAEE8u, 0.4f},
    {PL_HOL_XMAS, PW_SKY_MID, 0xA8D4F4u, 0.4f},
    {PL_HOL_XMAS, PW_SKY_LOW, 0xEAF4FFu, 0.4f},
    {PL_HOL_VALENTINE, PW_SKY_TOP, 0xEE7FAAu, 0.62f},
    {PL_HOL_VALENTINE, PW_SKY_MID, 0xFFA8C8u, 0.6f},
    {PL_HOL_VALENTINE, PW_SKY_LOW, 0xFFDCE8u, 0.58f},
    {PL_HOL_VALENTINE, PW_CLOUD, 0xFFEAF2u, 0.65f},
    {PL_HOL_VALENTINE, PW_CLOUD_LOW, 0xF2B6CCu, 0.55f},
    {PL_HOL_VALENTINE, PW_BG0, 0xD68CB0u, 0.34f},
    {PL_HOL_VALENTINE, PW_BG1, 0xC57AA2u, 0.32f},
    {PL_HOL_VALENTINE, PW_BG2, 0xB46894u, 0.3f},
    {PL_HOL_THANKSGIVING, PW_SKY_TOP, 0xD98A4Cu, 0.3f},
    {PL_HOL_THANKSGIVING, PW_SKY_MID, 0xF2B67Au, 0.34f},
    {PL_HOL_THANKSGIVING, PW_SKY_LOW, 0xFFE0B0u, 0.34f},
    {PL_HOL_LUNAR_NEW_YEAR, PW_SKY_TOP, 0x4A0A20u, 0.86f},
    {PL_HOL_LUNAR_NEW_YEAR, PW_SKY_MID, 0xA81E2Cu, 0.7f},
    {PL_HOL_LUNAR_NEW_YEAR, PW_SKY_LOW, 0xFF8434u, 0.55f},
    {PL_HOL_LUNAR_NEW_YEAR, PW_CLOUD, 0xFF9C84u, 0.45f},
    {PL_HOL_LUNAR_NEW_YEAR, PW_CLOUD_LOW, 0xB8324Au, 0.55f},
    {PL_HOL_LUNAR_NEW_YEAR, PW_BG0, 0x6E1A2Cu, 0.5f},
    {PL_HOL_LUNAR_NEW_YEAR, PW_BG1, 0x5A1426u, 0.46f},
    {PL_HOL_LUNAR_NEW_YEAR, PW_BG2, 0x4A1022u, 0.42f},
    {PL_HOL_VETERANS, PW_SKY_TOP, 0x2E78D8u, 0.45f},
    {PL_HOL_VETERANS, PW_SKY_MID, 0x6CB2F2u, 0.4f},
    {PL_HOL_VETERANS, PW_SKY_LOW, 0xD8ECFFu, 0.4f},
    {PL_HOL_VETERANS, PW_CLOUD, 0xFFFFFFu, 0.4f},
    {PL_HOL_NEW_YEAR, PW_SKY_TOP, 0x050824u, 0.96f},
    {PL_HOL_NEW_YEAR, PW_SKY_MID, 0x121A48u, 0.9f},
    {PL_HOL_NEW_YEAR, PW_SKY_LOW, 0x2B2A6Eu, 0.8f},
    {PL_HOL_NEW_YEAR, PW_CLOUD, 0x39407Au, 0.65f},
    {PL_HOL_NEW_YEAR, PW_CLOUD_LOW, 0x232A58u, 0.65f},
    {PL_HOL_NEW_YEAR, PW_BG0, 0x151C44u, 0.7f},
    {PL_HOL_NEW_YEAR, PW_BG1, 0x1B2552u, 0.66f},
    {PL_HOL_NEW_YEAR, PW_BG2, 0x232E62u, 0.62f},
    {PL_HOL_NEW_YEARS_EVE, PW_SKY_TOP, 0x050824u, 0.96f},
    {PL_HOL_NEW_YEARS_EVE, PW_SKY_MID, 0x121A48u, 0.9f},
    {PL_HOL_NEW_YEARS_EVE, PW_SKY_LOW, 0x2B2A6Eu, 0.8f},
    {PL_HOL_NEW_YEARS_EVE, PW_CLOUD, 0x39407Au, 0.65f},
    {PL_HOL_NEW_YEARS_EVE, PW_CLOUD_LOW, 0x232A58u, 0.65f},
    {PL_HOL_NEW_YEARS_EVE, PW_BG0, 0x151C44u, 0.7f},
    {PL_HOL_NEW_YEARS_EVE, PW_BG1, 0x1B2552u, 0.66f},
    {PL_HOL_NEW_YEARS_EVE, PW_BG2, 0x232E62u, 0.62f},
    {PL_HOL_HALLOWEEN, PW_SKY_TOP, 0x120626u, 0.9f},
    {PL_HOL_HALLOWEEN, PW_SKY_MID, 0x3E1458u, 0.82f},
    {PL_HOL_HALLOWEEN, PW_SKY_LOW, 0xE8742Au, 0.62f},
    {PL_HOL_HALLOWEEN, PW_CLOUD, 0x5A3470u, 0.62f},
    {PL_HOL_HALLOWEEN, PW_CLOUD_LOW, 0x2E1846u, 0.66f},
    {PL_HOL_HALLOWEEN, PW_BG0, 0x2A1240u, 0.62f},
    {PL_HOL_HALLOWEEN, PW_BG1, 0x241038u, 0.58f},
    {PL_HOL_HALLOWEEN, PW_BG2, 0x1E0E30u, 0.52f},
};

constexpr i32 PL_COLOUR_WORDS[] = {PW_SKY_TOP, PW_SKY_MID, PW_SKY_LOW, PW_BODY_COL, PW_CLOUD, PW_CLOUD_LOW,
                                   PW_BG0, PW_BG1, PW_BG2, PW_SNOW, PW_GRASS0, PW_GRASS1, PW_GRASS2,
                                   PW_GRASS3, PW_GRASS_HI, PW_DIRT0, PW_DIRT1, PW_DIRT2, PW_LEAF0,
                                   PW_LEAF1, PW_TRUNK, PW_ACC0, PW_ACC1, PW_WATER0, PW_WATER1};
constexpr i32 PL_FLOAT_WORDS[] = {PW_BODY_Y, PW_STARS, PW_MOUNT, PW_SNOW_K};

inline void set_f(pl_world *W, i32 k, f32 v) { W->pal[k] = std::bit_cast<u32>(v); }

// Smoothstep of the part of f above edge, over the fade's width (the rest
// of the unit, written as its own constant: 1.0 - edge is not the same
// double).
f64 fade_in(f64 f, f64 edge, f64 width) {
    if (f <= edge) return 0.0;
    f64 x = (f - edge) / width;
    return x * x * (3.0 - 2.0 * x);
}

// The season mixer of a segment (cell_hash without its final multiply).
inline u32 seg_hash(u32 seed, i32 j) { return lowbias32(lowbias32((u32)j + 0x7F4A7C15u) ^ salt_key(seed, 0x5EA5u)); }

inline i32 next_style(u32 seed, i32 style, i32 j) { return (i32)(((u32)style + 1u + seg_hash(seed, j) % 3u) & 3u); }

i32 clamp_seg(f64 n) {
    if (!(n > -2147483000.0)) return -2147483000;
    if (n > 2147483000.0) return 2147483000;
    return (i32)n;
}

}  // namespace

i32 season_style(pl_world *W, i32 j) {
    if (j <= W->seg0) return W->seg0_style;
    // The cache holds the last segment walked to; walking on from it keeps
    // every call cheap. Only a request below it starts again from seg0.
    if (W->seg_c < W->seg0 || j < W->seg_c) {
        W->seg_c = W->seg0;
        W->seg_c_style = W->seg0_style;
    }
    while (W->seg_c < j) {
        W->seg_c++;
        W->seg_c_style = next_style(W->seed, W->seg_c_style, W->seg_c);
    }
    return W->seg_c_style;
}

void update_palette(pl_world *W) {
    // Theme cycle and blend.
    f64 pos = (W->pal_off + W->hero_x) / 1800.0;
    f64 p = std::floor(pos);
    f64 f = pos - p;
    const f32 mix = (f32)fade_in(f, 0.65, 0.35);
    i32 i = 0;
    if (std::isfinite(p)) {
        f64 pm = std::fmod(p, 9.0);
        if (pm < 0.0) pm += 9.0;
        i = std::clamp((i32)pm, 0, PL_NTHEMES - 1);
    }
    const i32 ta = PAL_ORDER[i], tb = PAL_ORDER[(i + 1) % PL_NTHEMES];
    W->theme = ta;
    W->theme_next = tb;
    W->theme_mix = mix;
    const u32 *A = PALS[ta], *B = PALS[tb];
    std::copy(PALS[mix < 0.5f ? ta : tb], PALS[mix < 0.5f ? ta : tb] + PL_PAL_WORDS, W->pal);
    for (i32 k : PL_COLOUR_WORDS) W->pal[k] = lerpc(A[k], B[k], mix);
    for (i32 k : PL_FLOAT_WORDS) {
        f32 a = pal_word_f(A, k), b = pal_word_f(B, k);
        set_f(W, k, a + (b - a) * mix);
    }

    // Seasons: the style of this segment and the next, cross-faded near the
    // end of the segment.
    f64 spos = (W->hero_x + W->seg_off) / 3200.0;
    f64 sn = std::floor(spos);
    f64 sf = spos - sn;
    f32 smix = (f32)fade_in(sf, 0.78, 0.22);
    i32 n = clamp_seg(sn);
    i32 st0 = season_style(W, n);
    // The next segment's style follows from this one without moving the
    // cache, so the next call does not have to walk again.
    i32 st1 = (n + 1 <= W->seg0) ? W->seg0_style : next_style(W->seed, st0, n + 1);
    f32 s = SEA_SUS[ta] + (SEA_SUS[tb] - SEA_SUS[ta]) * mix;
    const i32 hol = W->holiday;
    if (hol == PL_HOL_XMAS_EVE || hol == PL_HOL_XMAS) {
        st0 = st1 = PL_SEASON_WINTER;
    } else if (hol == PL_HOL_THANKSGIVING || hol == PL_HOL_HALLOWEEN) {
        st0 = st1 = PL_SEASON_AUTUMN;
    }
    if (hol == PL_HOL_XMAS_EVE || hol == PL_HOL_XMAS || hol == PL_HOL_THANKSGIVING || hol == PL_HOL_HALLOWEEN) {
        smix = 0.0f;
        s = 0.88f + 0.12f * s;
    }
    for (f32 &w : W->season_w) w = 0.0f;
    W->season_w[st0 & 3] += (1.0f - smix) * s;
    W->season_w[st1 & 3] += smix * s;

    // Season tints, dimmed on the sky words under a dark sky.
    const u32 mid = pal_sky_mid(W);
    const i32 lum = 3 * (i32)((mid >> 16) & 255u) + 6 * (i32)((mid >> 8) & 255u) + (i32)(mid & 255u);
    const f32 bf = 0.3f + 0.7f * std::min(1.0f, 1.5f * (f32)lum / 2550.0f);
    for (const pl_tint &T : SEASON_TINT) {
        f32 w = W->season_w[T.season];
        f32 amount = T.bf ? T.amount * bf * w : T.amount * w;
        if (amount <= 0.002f) continue;
        W->pal[T.word] = lerpc(W->pal[T.word], T.target, std::min(1.0f, amount));
    }
    if (W->season_w[PL_SEASON_WINTER] > 0.5f && pal_snow_k(W) < W->season_w[PL_SEASON_WINTER]) {
        set_f(W, PW_SNOW_K, W->season_w[PL_SEASON_WINTER]);
        W->pal[PW_SNOW] = 0xFFFFFFu;
    }

    // Holiday tints.
    for (const pl_hol_tint &T : HOL_TINT)
        if (T.holiday == hol) W->pal[T.word] = lerpc(W->pal[T.word], T.target, T.amount);
    switch (hol) {
    case PL_HOL_XMAS_EVE: set_f(W, PW_STARS, std::max(pal_stars(W), 0.95f)); break;
    case PL_HOL_VALENTINE: set_f(W, PW_STARS, 0.0f); break;
    case PL_HOL_LUNAR_NEW_YEAR: set_f(W, PW_STARS, std::max(pal_stars(W), 0.55f)); break;
    case PL_HOL_NEW_YEAR:
    case PL_HOL_NEW_YEARS_EVE: set_f(W, PW_STARS, 1.0f); break;
    case PL_HOL_HALLOWEEN: set_f(W, PW_STARS, std::max(pal_stars(W), 0.85f)); break;
    default: break;
    }

    // Sky body: between a sun theme and a moon theme the old body sets and
    // the new one rises; otherwise it glides with the blend.
    const i32 ka = pal_word_i(A, PW_BODY_KIND), kb = pal_word_i(B, PW_BODY_KIND);
    if (ka == kb) {
        W->body_kind = ka;
        W->body_col = pal_body_col(W);
        W->body_y = pal_body_y(W);
    } else if (mix < 0.5f) {
        f32 ya = pal_word_f(A, PW_BODY_Y);
        W->body_kind = ka;
        W->body_col = A[PW_BODY_COL];
        W->body_y = ya + (1.2f - ya) * 2.0f * mix;
    } else {
        f32 yb = pal_word_f(B, PW_BODY_Y);
        W->body_kind = kb;
        W->body_col = B[PW_BODY_COL];
        W->body_y = 1.2f + (yb - 1.2f) * 2.0f * (mix - 0.5f);
    }
    switch (hol) {
    case PL_HOL_XMAS_EVE:
    case PL_HOL_LUNAR_NEW_YEAR:
    case PL_HOL_NEW_YEAR:
    case PL_HOL_HALLOWEEN:
    case PL_HOL_NEW_YEARS_EVE:
        W->body_kind = PL_BODY_MOON;
        W->body_y = 0.22f;
        W->body_col = hol == PL_HOL_LUNAR_NEW_YEAR ? 0xFFE0A0u : (hol == PL_HOL_HALLOWEEN ? 0xFFA23Au : 0xF4F1D0u);
        break;
    case PL_HOL_VALENTINE: W->body_col = 0xFFF0F4u; break;
    default: break;
    }
}

void pl_set_start_theme(pl_world *W, i32 theme) {
    i32 i = 0;
    while (i < PL_NTHEMES && PAL_ORDER[i] != theme) i++;
    if (i == PL_NTHEMES) return;
    // The cycle position is (pal_off + hero_x) / 1800; whole numbers stay
    // exact in double precision, so the hero lands exactly where asked.
    const f64 cycle = 1800.0 * (f64)PL_NTHEMES;
    f64 off = std::fmod(1800.0 * (f64)i + PL_START_THEME_IN - W->hero_x, cycle);
    if (off < 0.0) off += cycle;
    if (!(off >= 0.0 && off < cycle)) off = 0.0;  // rounded up to a whole cycle, or no finite hero_x
    W->pal_off = off;
    update_palette(W);
}
