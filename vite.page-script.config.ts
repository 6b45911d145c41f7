import { defineConfig } from 'vite';
import { fileURLToPath } from 'node:url';

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

// The shell's bridge script: one classic script, injected into the page by the program rather
// than served, so it is built apart from the page (its own folder, not dist/).
export default defineConfig({
  publicDir: false,
  logLevel: 'warn',
  build: {
    outDir: here('./build/page-script'),
    emptyOutDir: true,
    target: 'es2022',
    minify: false,
    lib: {
      entry: here('./desktop/page-script/bridge-script.ts'),
      formats: ['iife'],
      name: 'MorwickBridgeScript',
      fileName: () => 'bridge-script.js',
    },
    rollupOptions: { output: { intro: "'use strict';" } },
  },
});
