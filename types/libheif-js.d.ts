// The small part of libheif's Emscripten module (its WebAssembly build, the module inlined) that the
// HEIC conversion uses.
declare module 'libheif-js/libheif-wasm/libheif-bundle.mjs' {
  export interface HeifEnum {
    readonly value: number;
  }

  export interface HeifError {
    code: HeifEnum;
    subcode: HeifEnum;
    message: string;
  }

  export type HeifContext = number & { readonly __heifContext: unique symbol };
  export interface HeifImageHandle {
    readonly __heifHandle: unique symbol;
  }

  export interface HeifChannel {
    id: HeifEnum;
    width: number;
    height: number;
    stride: number;
    data: Uint8Array;
  }

  export interface HeifDecodedImage {
    image: unknown;
    width: number;
    height: number;
    channels: HeifChannel[];
  }

  export interface LibHeif {
    heif_error_code: { heif_error_Ok: HeifEnum };
    heif_colorspace: { heif_colorspace_RGB: HeifEnum };
    heif_chroma: { heif_chroma_interleaved_RGBA: HeifEnum };
    heif_channel: { heif_channel_interleaved: HeifEnum };
    heif_context_alloc(): HeifContext;
    heif_context_free(context: HeifContext): void;
    heif_context_read_from_memory(context: HeifContext, data: Uint8Array): HeifError;
    heif_js_context_get_primary_image_handle(context: HeifContext): HeifImageHandle | HeifError;
    heif_image_handle_release(handle: HeifImageHandle): void;
    heif_js_decode_image2(
      handle: HeifImageHandle,
      colorspace: HeifEnum,
      chroma: HeifEnum,
    ): Promise<HeifDecodedImage | HeifError>;
    heif_image_release(image: unknown): void;
  }

  // Resolves once the inlined WebAssembly module is compiled and started.
  const createLibHeif: (options?: Record<string, unknown>) => Promise<LibHeif>;
  export default createLibHeif;
}
