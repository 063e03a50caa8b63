export interface PreviewMeasures {
  /** The window's inner height; 0 when not known. */
  windowHeight: number;
  /** The height the controller announced with the preview; 0 when none. */
  containerHeight: number;
  /** The content's full scroll height; null until measured. */
  naturalHeight: number | null;
  collapsing: boolean;
}

export const PREVIEW_BASE_HEIGHT = 320;
export const COMPACT_HEIGHT = 64;

/** The preview card's height, and whether its content is cut off at the bottom. */
export function previewCardHeight(m: PreviewMeasures): { height: number; overflowing: boolean } {
  const available =
    m.windowHeight >= 200 ? m.windowHeight : Math.max(m.windowHeight, m.containerHeight);
  let height: number;
  let overflowing = false;
  if (m.naturalHeight === null) {
    height =
      available >= PREVIEW_BASE_HEIGHT ? PREVIEW_BASE_HEIGHT : Math.min(COMPACT_HEIGHT, available);
  } else {
    const base = Math.min(PREVIEW_BASE_HEIGHT, available);
    height = Math.max(base, Math.min(m.naturalHeight, available));
    overflowing = m.naturalHeight > available;
  }
  if (m.collapsing) return { height: COMPACT_HEIGHT, overflowing };
  if (m.windowHeight > 0) height = Math.min(height, m.windowHeight);
  return { height, overflowing };
}
