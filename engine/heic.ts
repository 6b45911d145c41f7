// HEIC and HEIF inputs become PNG files before a run. The libheif decoder (with libde265) is a
// separate script loaded on the first conversion only. It is the pure-JavaScript build: the
// desktop page's content security policy refuses WebAssembly, and its web view can fetch
// nothing of its own, so neither a wasm file nor inlined wasm would load there.
import type { HeifDecodedImage, HeifError, HeifImageHandle, LibHeif } from 'libheif-js/libheif/libheif.js';
import { createCanvas, encodeCanvas, getContext2d, releaseCanvas } from './canvas';

export interface HeicConversionRequest {
  blob: Blob;
  type: string;
}

export type HeicConversion = (request: HeicConversionRequest) => Promise<Blob>;

const HEIC_NAME = /\.(heic|heif)$/i;

export function isHeicFile(file: Blob & { name?: string }): boolean {
  return HEIC_NAME.test(file.name ?? '') || file.type === 'image/heic' || file.type === 'image/heif';
}

// Kept for the life of the page once loaded; a failed load leaves it empty so the next
// conversion loads again. Conversions that start during the load share it.
let heicDecoder: HeicConversion | null = null;
let loading: Promise<HeicConversion> | null = null;

function loadDecoder(): Promise<HeicConversion> {
  if (heicDecoder) return Promise.resolve(heicDecoder);
  if (!loading) {
    loading = import('libheif-js/libheif/libheif.js')
      .then((module) => module.default())
      .then((libheif) => {
        heicDecoder = conversionFor(libheif);
        return heicDecoder;
      })
      .finally(() => {
        loading = null;
      });
  }
  return loading;
}

export async function convertHeicToPng(file: File): Promise<File> {
  const convert = await loadDecoder();
  const png = await convert({ blob: file, type: 'image/png' });
  return new File([png], file.name.replace(HEIC_NAME, '.png'), { type: 'image/png' });
}

// The decoder reports an abort (a failed internal check or out of memory) this way and is dead after it.
function isAbort(error: unknown): boolean {
  return error instanceof Error && error.message.startsWith('Aborted(');
}

function isError(value: object): value is HeifError {
  return 'code' in value && !!(value as HeifError).code;
}

function conversionFor(libheif: LibHeif): HeicConversion {
  const self: HeicConversion = async ({ blob, type }) => {
    try {
      const pixels = await decodePrimary(libheif, new Uint8Array(await blob.arrayBuffer()));
      return await encodePixels(pixels, type);
    } catch (error) {
      // An abort inside the decoder leaves this instance unusable; let the next conversion start a fresh one.
      if (isAbort(error) && heicDecoder === self) heicDecoder = null;
      throw error;
    }
  };
  return self;
}

/** The primary picture as straight-alpha RGBA, or the decoder's own error. */
async function decodePrimary(libheif: LibHeif, bytes: Uint8Array): Promise<ImageData> {
  const context = libheif.heif_context_alloc();
  if (!context) throw new Error('Could not create HEIF context');
  let handle: HeifImageHandle | null = null;
  try {
    const read = libheif.heif_context_read_from_memory(context, bytes);
    if (read.code !== libheif.heif_error_code.heif_error_Ok) throw new Error(read.message);
    const primary = libheif.heif_js_context_get_primary_image_handle(context);
    if (isError(primary)) throw new Error(primary.message);
    handle = primary;
    const decoded = await libheif.heif_js_decode_image2(
      handle,
      libheif.heif_colorspace.heif_colorspace_RGB,
      libheif.heif_chroma.heif_chroma_interleaved_RGBA,
    );
    if (isError(decoded)) throw new Error(decoded.message);
    try {
      return copyInterleaved(libheif, decoded);
    } finally {
      libheif.heif_image_release(decoded.image);
    }
  } finally {
    if (handle) libheif.heif_image_handle_release(handle);
    libheif.heif_context_free(context);
  }
}

function copyInterleaved(libheif: LibHeif, decoded: HeifDecodedImage): ImageData {
  const channel = decoded.channels.find((c) => c.id === libheif.heif_channel.heif_channel_interleaved);
  if (!channel) throw new Error('Decoded HEIF image has no interleaved RGBA plane');
  const { width, height, stride, data } = channel;
  const image = new ImageData(width, height);
  const row = width * 4;
  if (stride === row) image.data.set(data.subarray(0, row * height));
  else for (let y = 0; y < height; y++) image.data.set(data.subarray(y * stride, y * stride + row), y * row);
  return image;
}

async function encodePixels(pixels: ImageData, type: string): Promise<Blob> {
  const canvas = createCanvas(pixels.width, pixels.height);
  try {
    getContext2d(canvas).putImageData(pixels, 0, 0);
    return await encodeCanvas(canvas, type, 1);
  } finally {
    releaseCanvas(canvas);
  }
}
