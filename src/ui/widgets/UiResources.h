#pragma once
// The built-in pictures (skin strip, images, splash and About artwork) live in a static library;
// they are registered before first use.
void EnsureUiResources();
