/* Scalar reference for the page's colour pass: the same tone table and mixing steps on
 * unclamped doubles, stored with a clamp and round-half-to-even. Prints one JSON line. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static uint8_t store(double v) {
  /* The negated comparison also sends NaN to 0. */
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  /* Adding and removing 1.5 * 2^52 rounds to an integer with halves to even. */
  return (uint8_t)((v + 6755399441055744.0) - 6755399441055744.0);
}

static void colour_pass(uint8_t *px, size_t n, double b, double c, double s, double p) {
  uint8_t table[256];
  /* Brightness, then contrast around 128. For v = 200, b = 1.1, c = 1.2: 220 → 92 × 1.2 + 128 =
     238.4 → 238. */
  for (int v = 0; v < 256; v++) table[v] = store((v * b - 128) * c + 128);
  /* Every fourth byte, alpha, stays untouched. */
  for (size_t i = 0; i < n; i += 4) {
    double r = table[px[i]], g = table[px[i + 1]], bl = table[px[i + 2]];
    double l = 0.2126 * r + 0.7152 * g + 0.0722 * bl;
    r = l + (r - l) * s;
    g = l + (g - l) * s;
    bl = l + (bl - l) * s;
    if (p > 0) {
      double sr = 0.393 * r + 0.769 * g + 0.189 * bl;
      double sg = 0.349 * r + 0.686 * g + 0.168 * bl;
      double sb = 0.272 * r + 0.534 * g + 0.131 * bl;
      r = r + (sr - r) * p;
      g = g + (sg - g) * p;
      bl = bl + (sb - bl) * p;
    }
    px[i] = store(r);
    px[i + 1] = store(g);
    px[i + 2] = store(bl);
  }
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

int main(int argc, char **argv) {
  const size_t width = 4000, height = 3000, n = width * height * 4;
  const int rounds = argc > 1 ? atoi(argv[1]) : 7;
  uint8_t *source = malloc(n), *px = malloc(n);
  if (!source || !px) return 1;
  uint32_t seed = 12345;
  for (size_t i = 0; i < n; i++) {
    seed = seed * 1103515245u + 12345u;
    source[i] = (uint8_t)(seed >> 24);
  }
  double best = 1e9;
  for (int k = 0; k < rounds; k++) {
    /* Each round starts from the same input; the fastest time is the one kept. */
    for (size_t i = 0; i < n; i++) px[i] = source[i];
    double t0 = now();
    colour_pass(px, n, 1.1, 1.2, 1.3, 0.2);
    double t = now() - t0;
    if (t < best) best = t;
  }
  uint32_t hash = 2166136261u;
  /* FNV-1a over every output byte. */
  for (size_t i = 0; i < n; i++) hash = (hash ^ px[i]) * 16777619u;
  /* Megapixels per second: 12 million pixels over the best time. */
  printf("{\"colourMps\": %.1f, \"checksum\": %u}\n", width * height / 1e6 / best, hash);
  free(source);
  free(px);
  return 0;
}
