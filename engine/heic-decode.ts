// libheif's side of the HEIC conversion, run in the decoder worker: the primary picture of a HEIC or
// HEIF file as RGBA pixels, then a PNG of them. It is the pure-JavaScript build: the desktop page's
// content security policy refuses WebAssembly, and its web view can fetch nothing of its own.
import type { HeifDecodedImage, HeifError, HeifImageHandle, LibHeif } from 'libheif-js/libheif/libheif.js';
import { createCanvas, encodeCanvas, getContext2d, releaseCanvas } from './canvas';

/** The file itself cannot be read: trying it again gives the same answer. */
export class UnreadablePicture extends Error {}

/** The decoder, loaded by a dynamic import so that it stays a script of its own, loaded on first need. */
export async function loadLibheif(): Promise<LibHeif> {
  const module = await import('libheif-js/libheif/libheif.js');
  return module.default();
}

/** The picture as a PNG; fails with `UnreadablePicture` for a file the decoder cannot read, otherwise with the decoder's error. */
export async function heicToPng(libheif: LibHeif, heic: Blob): Promise<Blob> {
  const pixels = await decodePrimary(libheif, new Uint8Array(await heic.arrayBuffer()));
  return encodePng(pixels);
}

function isError(value: object): value is HeifError {
  return 'code' in value && !!(value as HeifError).code;
}

/** The primary picture as straight-alpha RGBA. */
async function decodePrimary(libheif: LibHeif, bytes: Uint8Array): Promise<ImageData> {
  const context = libheif.heif_context_alloc();
  if (!context) throw new Error('Could not create HEIF context');
  let handle: HeifImageHandle | null = null;
  try {
    const read = libheif.heif_context_read_from_memory(context, bytes);
    if (read.code !== libheif.heif_error_code.heif_error_Ok) throw new UnreadablePicture(read.message);
    const primary = libheif.heif_js_context_get_primary_image_handle(context);
    if (isError(primary)) throw new UnreadablePicture(primary.message);
    handle = primary;
    const decoded = await libheif.heif_js_decode_image2(
      handle,
      libheif.heif_colorspace.heif_colorspace_RGB,
      libheif.heif_chroma.heif_chroma_interleaved_RGBA,
    );
    if (isError(decoded)) throw new UnreadablePicture(decoded.message);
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
  if (!channel) throw new UnreadablePicture('Decoded HEIF image has no interleaved RGBA plane');
  const { width, height, stride, data } = channel;
  const image = new ImageData(width, height);
  const row = width * 4;
  if (stride === row) image.data.set(data.subarray(0, row * height));
  else for (let y = 0; y < height; y++) image.data.set(data.subarray(y * stride, y * stride + row), y * row);
  return image;
}

async function encodePng(pixels: ImageData): Promise<Blob> {
  const canvas = createCanvas(pixels.width, pixels.height);
  try {
    getContext2d(canvas).putImageData(pixels, 0, 0);
    return await encodeCanvas(canvas, 'image/png', 1);
  } catch (error) {
    // A picture too large for a canvas stays too large.
    throw new UnreadablePicture(error instanceof Error ? error.message : String(error));
  } finally {
    releaseCanvas(canvas);
  }
}
