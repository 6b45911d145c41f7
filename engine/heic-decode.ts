// libheif's side of the HEIC conversion, run in the decoder worker: the primary picture of a HEIC or
// HEIF file as RGBA pixels, then a PNG of them. It is the WebAssembly build with the module inlined:
// the web view can fetch nothing of its own, and the page's policy against WebAssembly covers the page,
// not this worker, which runs only what the program ships.
import type { HeifChannel, HeifDecodedImage, HeifError, HeifImageHandle, LibHeif } from 'libheif-js/libheif-wasm/libheif-bundle.mjs';
import type { DecodedPixels, HeicOutput } from './protocol';
import { smallPictureOf } from './small-picture';
import { storedPng } from './stored-png';

/** The file itself cannot be read: trying it again gives the same answer. */
export class UnreadablePicture extends Error {}

/** The decoder, loaded by a dynamic import so that it stays a script of its own, loaded on first need. */
export async function loadLibheif(): Promise<LibHeif> {
  const module = await import('libheif-js/libheif-wasm/libheif-bundle.mjs');
  return module.default();
}

function isError(value: object): value is HeifError {
  return 'code' in value && !!(value as HeifError).code;
}

/**
 * The primary picture, decoded as straight-alpha RGBA and made into `output` while the decoder still
 * holds it; fails with `UnreadablePicture` for a file the decoder cannot read, otherwise with the
 * decoder's error.
 */
export async function decodeHeic(libheif: LibHeif, heic: Blob, output: HeicOutput): Promise<Blob | DecodedPixels> {
  const bytes = new Uint8Array(await heic.arrayBuffer());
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
      const rows = interleaved(libheif, decoded);
      if (output.kind === 'pixels') {
        const { width, height, data } = pixelsOf(rows);
        return { width, height, pixels: data.buffer as ArrayBuffer };
      }
      if (output.kind === 'small') return await smallPictureOf(pixelsOf(rows), output.width, output.quality);
      return storedPng(rows);
    } finally {
      libheif.heif_image_release(decoded.image);
    }
  } finally {
    if (handle) libheif.heif_image_handle_release(handle);
    libheif.heif_context_free(context);
  }
}

function pixelsOf({ width, height, stride, data }: HeifChannel): ImageData {
  const image = new ImageData(width, height);
  const row = width * 4;
  if (stride === row) image.data.set(data.subarray(0, row * height));
  else for (let y = 0; y < height; y++) image.data.set(data.subarray(y * stride, y * stride + row), y * row);
  return image;
}

function interleaved(libheif: LibHeif, decoded: HeifDecodedImage): HeifChannel {
  const channel = decoded.channels.find((c) => c.id === libheif.heif_channel.heif_channel_interleaved);
  if (!channel) throw new UnreadablePicture('Decoded HEIF image has no interleaved RGBA plane');
  return channel;
}
