import { isEffectiveEdit, type EditInput } from "../../workspace";
import { extractCorrections, foldWord, locateObservedSpan, type CorrectionPair } from "./text";

export const OBSERVER_POLL_MS = 300;
export const OBSERVER_SETTLE_MS = 1_000;
export const OBSERVER_MAX_MS = 120_000;
export const OBSERVER_CONTEXT_CHARS = 48;
const MIN_OBSERVED_EDIT_CHARS = 4;

/** The focused field's text around the caret, and which window holds it. */
export interface CaretWindowRead {
  windowText: string;
  caretOffset: number;
  target: string;
}

export type TimerHandle = unknown;

/** Everything the learner touches outside itself, so that tests drive it on fakes. */
export interface ObserverPorts {
  readWindow: () => Promise<CaretWindowRead>;
  record: (entry: {
    wrongForm: string;
    correctForm: string;
    confirmed: false;
    source: "auto";
  }) => Promise<{ id: string }>;
  remove: (id: string) => Promise<void>;
  notify: (pair: CorrectionPair) => void;
  isDesktop: () => boolean;
  schedule: (run: () => void, ms: number) => TimerHandle;
  cancel: (handle: TimerHandle) => void;
  now: () => number;
}

interface Observation {
  span: string;
  contextBefore: string;
  contextAfter: string;
  startedAt: number;
  lastSeen: string;
  /** The window read at the start; a read elsewhere ends the observation. Null until known. */
  target: string | null;
  poll: TimerHandle | null;
  settle: TimerHandle | null;
}

interface Learned {
  pair: CorrectionPair;
  id: string | null;
}

/** Where the pasted span sits in a read: just before the caret, else its last occurrence. */
function contextsOf(read: CaretWindowRead, span: string): { before: string; after: string } {
  const text = read.windowText;
  const caret = Math.min(Math.max(0, read.caretOffset), text.length);
  const start = text.slice(0, caret).endsWith(span) ? caret - span.length : text.lastIndexOf(span);
  if (start < 0) return { before: "", after: "" };
  const end = start + span.length;
  return {
    before: text.slice(Math.max(0, start - OBSERVER_CONTEXT_CHARS), start),
    after: text.slice(end, end + OBSERVER_CONTEXT_CHARS),
  };
}

/**
 * Watches text just pasted into another application and learns the words the practitioner
 * corrects by hand there, as unconfirmed dictionary entries. It never writes into that
 * application, and every failure is silent.
 */
export class CorrectionLearner {
  private generation = 0;
  private observation: Observation | null = null;
  private readonly learned = new Map<string, Learned>();

  constructor(private readonly ports: ObserverPorts) {}

  async observeInsertedText(text: string): Promise<void> {
    const span = text.trim();
    if (!span || !this.ports.isDesktop()) return;
    const generation = this.next();
    await this.startObserving(span, generation);
  }

  async learnFromAppliedEdits(edits: EditInput[]): Promise<void> {
    if (!this.ports.isDesktop() || !edits.length) return;
    const generation = this.next();
    const effective = edits.filter(isEffectiveEdit);
    for (const edit of effective) {
      for (const pair of extractCorrections(edit.oldText, edit.newText)) {
        if (generation !== this.generation) return;
        await this.learnCorrection(pair);
      }
    }
    if (generation !== this.generation) return;
    const observed = effective
      .map((edit) => edit.newText.trim())
      .filter((text) => text.length >= MIN_OBSERVED_EDIT_CHARS)
      .at(-1);
    if (observed) await this.startObserving(observed, generation);
  }

  stopInsertionObserver(): void {
    const current = this.observation;
    if (!current) return;
    this.observation = null;
    if (current.poll !== null) this.ports.cancel(current.poll);
    if (current.settle !== null) this.ports.cancel(current.settle);
  }

  async learnCorrection(pair: CorrectionPair): Promise<void> {
    const key = foldWord(pair.wrongForm);
    const earlier = this.learned.get(key);
    if (earlier) {
      const now = foldWord(pair.correctForm);
      const before = foldWord(earlier.pair.correctForm);
      if (!(now.length > before.length && now.startsWith(before))) return;
    }
    this.learned.set(key, { pair, id: null });
    let id: string;
    try {
      ({ id } = await this.ports.record({
        wrongForm: pair.wrongForm,
        correctForm: pair.correctForm,
        confirmed: false,
        source: "auto",
      }));
    } catch {
      if (earlier) this.learned.set(key, earlier);
      else this.learned.delete(key);
      return;
    }
    this.learned.set(key, { pair, id });
    if (earlier?.id && earlier.id !== id) await this.ports.remove(earlier.id).catch(() => {});
    this.ports.notify(pair);
  }

  private next(): number {
    this.generation += 1;
    this.stopInsertionObserver();
    return this.generation;
  }

  private async startObserving(span: string, generation: number): Promise<void> {
    let contexts = { before: "", after: "" };
    let target: string | null = null;
    try {
      const read = await this.ports.readWindow();
      contexts = contextsOf(read, span);
      target = read.target;
    } catch {
      // Observed without context; the polls find the span by its words.
    }
    if (generation !== this.generation) return;
    this.stopInsertionObserver();
    const observation: Observation = {
      span,
      contextBefore: contexts.before,
      contextAfter: contexts.after,
      startedAt: this.ports.now(),
      lastSeen: span,
      target,
      poll: null,
      settle: null,
    };
    this.observation = observation;
    this.schedulePoll(observation);
  }

  private schedulePoll(observation: Observation): void {
    observation.poll = this.ports.schedule(() => void this.poll(observation), OBSERVER_POLL_MS);
  }

  /** The span as it stands now, or null when the observation must end (and is ended). */
  private async locate(observation: Observation): Promise<string | null> {
    let read: CaretWindowRead | null = null;
    try {
      read = await this.ports.readWindow();
    } catch {
      // A failed read ends the observation below.
    }
    if (this.observation !== observation) return null;
    if (read === null) {
      this.stopInsertionObserver();
      return null;
    }
    observation.target ??= read.target;
    const located =
      read.target === observation.target
        ? locateObservedSpan(
            read.windowText,
            observation.span,
            observation.contextBefore,
            observation.contextAfter,
          )
        : null;
    if (located === null) this.stopInsertionObserver();
    return located;
  }

  private async poll(observation: Observation): Promise<void> {
    if (this.observation !== observation) return;
    observation.poll = null;
    if (this.ports.now() - observation.startedAt >= OBSERVER_MAX_MS) {
      this.stopInsertionObserver();
      return;
    }
    const located = await this.locate(observation);
    if (located === null) return;
    this.seen(observation, located);
    this.schedulePoll(observation);
  }

  private seen(observation: Observation, located: string): void {
    if (located === observation.lastSeen) return;
    observation.lastSeen = located;
    if (observation.settle !== null) this.ports.cancel(observation.settle);
    observation.settle = null;
    if (located === observation.span) return;
    observation.settle = this.ports.schedule(
      () => void this.settle(observation),
      OBSERVER_SETTLE_MS,
    );
  }

  private async settle(observation: Observation): Promise<void> {
    if (this.observation !== observation) return;
    observation.settle = null;
    const located = await this.locate(observation);
    if (located === null) return;
    if (located !== observation.lastSeen) {
      this.seen(observation, located);
      return;
    }
    if (located === observation.span) return;
    for (const pair of extractCorrections(observation.span, located)) {
      if (this.observation !== observation) return;
      await this.learnCorrection(pair);
    }
  }
}
