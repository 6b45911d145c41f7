// Decodes a picture at the size it is shown and hands back a small encoded copy, off the page thread.
import type { SmallPictureReply, SmallPictureRequest } from './protocol';

const scope = self as unknown as { onmessage: ((event: MessageEvent<SmallPictureRequest>) => void) | null; postMessage(reply: SmallPictureReply): void };

scope.onmessage = (event) => {
  void answer(event.data).then((reply) => scope.postMessage(reply));
};

async function answer({ id, file, width, quality }: SmallPictureRequest): Promise<SmallPictureReply> {
  try {
    // The default orientation handling turns EXIF-rotated photos upright in every engine this runs in.
    const bitmap = await createImageBitmap(file, width > 0 ? { resizeWidth: width, resizeQuality: quality } : {});
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    try {
      canvas.getContext('2d')!.drawImage(bitmap, 0, 0);
      const blob = await canvas.convertToBlob({ type: 'image/webp', quality: 0.9 });
      return { id, blob };
    } finally {
      bitmap.close();
      canvas.width = 0;
      canvas.height = 0;
    }
  } catch (error) {
    return { id, error: error instanceof Error ? error.message : String(error) };
  }
}
