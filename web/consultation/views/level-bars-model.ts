// The level bars' arithmetic, apart from React so that it can be checked frame by frame.

export const BAR_FLOOR = 0.1;
export const RISE_FACTOR = 0.78;
export const FALL_FACTOR = 0.42;
export const DUAL_SPREAD = 0.4;
export const SINGLE_SPREAD = 0.38;
export const SHAPING_EXPONENT = 0.58;
export const DEFAULT_BAR_COUNT = 64;

export type BarTone = "mono" | "mic" | "system";

export interface BarShape {
  tone: BarTone;
  gain: number;
}

/** A bell of width `spread` around `centre`; a zero spread is a single spike. */
export function bell(x: number, centre: number, spread: number): number {
  if (spread <= 0) return x === centre ? 1 : 0;
  return Math.exp(-0.5 * ((x - centre) / spread) ** 2);
}

const frac = (x: number) => x - Math.trunc(x);

/** A fixed per-bar irregularity in 0.78..1, the same at every render. */
export function barJitter(index: number): number {
  return 0.78 + 0.22 * frac(Math.sin(index * 12.9898 + 78.233) * 43758.5453);
}

/** Dual rows interleave: even bars the microphone (tallest left), odd ones the computer. */
export function barLayout(count: number, dual: boolean): BarShape[] {
  return Array.from({ length: Math.max(0, count) }, (_, i) => {
    const t = count <= 1 ? 0.5 : i / (count - 1);
    const jitter = barJitter(i);
    if (!dual) return { tone: "mono", gain: (0.5 + 0.5 * bell(t, 0.5, SINGLE_SPREAD)) * jitter };
    return i % 2 === 0
      ? { tone: "mic", gain: (0.22 + 0.78 * bell(t, 0, DUAL_SPREAD)) * jitter }
      : { tone: "system", gain: (0.22 + 0.78 * bell(t, 1, DUAL_SPREAD)) * jitter };
  });
}

/** A level clamped to 0..1 (non-finite reads 0), then eased so that quiet speech shows. */
export function shapeLevel(level: number): number {
  const clamped = Number.isFinite(level) ? Math.min(Math.max(level, 0), 1) : 0;
  return clamped === 0 ? 0 : clamped ** SHAPING_EXPONENT;
}

/** One animation frame: each bar moves towards its target, fast up and slower down. */
export function stepBars(
  values: readonly number[],
  layout: readonly BarShape[],
  micLevel: number,
  systemLevel: number,
): number[] {
  const mic = shapeLevel(micLevel);
  const system = shapeLevel(systemLevel);
  return layout.map((bar, i) => {
    const level = bar.tone === "system" ? system : mic;
    const target = BAR_FLOOR + (1 - BAR_FLOOR) * level * bar.gain;
    const value = values[i] ?? BAR_FLOOR;
    const factor = target >= value ? RISE_FACTOR : FALL_FACTOR;
    return value + (target - value) * factor;
  });
}
