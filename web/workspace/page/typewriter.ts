export const TYPEWRITER_INTERVAL_MS = 24;

export interface TypewriterReveal {
  stop: () => void;
  complete: () => void;
  finished: Promise<void>;
}

/** Shows the text one code point more every interval, starting at once with the first. */
export function typewriterReveal(
  text: string,
  onText: (shown: string) => void,
  options: { intervalMs?: number } = {},
): TypewriterReveal {
  const points = Array.from(text);
  let shown = 0;
  let timer: ReturnType<typeof setInterval> | null = null;
  let resolve!: () => void;
  const finished = new Promise<void>((done) => (resolve = done));
  const end = () => {
    if (timer !== null) clearInterval(timer);
    timer = null;
    resolve();
  };
  const step = () => {
    shown += 1;
    onText(points.slice(0, shown).join(""));
    if (shown >= points.length) end();
  };
  if (points.length === 0) {
    onText("");
    end();
  } else {
    step();
    if (shown < points.length)
      timer = setInterval(step, options.intervalMs ?? TYPEWRITER_INTERVAL_MS);
  }
  return {
    stop: end,
    complete: () => {
      if (timer === null) return;
      onText(text);
      end();
    },
    finished,
  };
}
