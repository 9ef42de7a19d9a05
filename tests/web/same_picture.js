// Whether two PNG pictures show the same pixels, as the browser decodes them.
import { Buffer } from "node:buffer";

/**
 * "" when the pictures' pixels are the same, else what differs first. Decoded in a tab of its
 * own, so that the page under test sees nothing of it.
 */
export async function pictureDifference(browser, first, second) {
  if (Buffer.compare(first, second) === 0) return "";
  const tab = await browser.newPage();
  try {
    return await tab.evaluate(
      async (a, b) => {
        const pixels = async (base64) => {
          const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
          const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
          const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
          const context = canvas.getContext("2d");
          context.drawImage(bitmap, 0, 0);
          return { width: bitmap.width, height: bitmap.height, data: context.getImageData(0, 0, bitmap.width, bitmap.height).data };
        };
        const [x, y] = [await pixels(a), await pixels(b)];
        if (x.width !== y.width || x.height !== y.height) return `${x.width}x${x.height} px against ${y.width}x${y.height}`;
        for (let i = 0; i < x.data.length; i++) {
          if (x.data[i] !== y.data[i]) return `the pixel at ${(i >> 2) % x.width},${Math.floor((i >> 2) / x.width)} differs`;
        }
        return "";
      },
      first.toString("base64"),
      second.toString("base64"),
    );
  } finally {
    await tab.close();
  }
}
