#pragma once

// Settings of the game's deployment.

/// The store's host in the rating link. A placeholder under a reserved example domain until the
/// game has a store page.
constexpr const char* kStoreHost = "store.example.com";

/// The maker's social page, opened by the main menu's button. A placeholder under a reserved
/// example domain until the game has a page.
constexpr const char* kSocialPageUrl = "https://social.example.com/glombibrakkus";
