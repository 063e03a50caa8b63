/**
 * A controllable window.matchMedia for jsdom, which has none: `set` changes which queries match
 * and notifies the listeners of the queries whose answer changed.
 */
export interface FakeMedia {
  set: (matches: (query: string) => boolean) => void;
  listenerCount: (query: string) => number;
}

export function installMatchMedia(initial: (query: string) => boolean = () => false): FakeMedia {
  let matches = initial;
  const lists = new Map<
    string,
    { listeners: Set<(e: MediaQueryListEvent) => void>; last: boolean }
  >();

  const entry = (query: string) => {
    let e = lists.get(query);
    if (!e) {
      e = { listeners: new Set(), last: matches(query) };
      lists.set(query, e);
    }
    return e;
  };

  window.matchMedia = (query: string) => {
    const e = entry(query);
    return {
      media: query,
      get matches() {
        return matches(query);
      },
      onchange: null,
      addEventListener: (_type: string, listener: (e: MediaQueryListEvent) => void) =>
        e.listeners.add(listener),
      removeEventListener: (_type: string, listener: (e: MediaQueryListEvent) => void) =>
        e.listeners.delete(listener),
      addListener: (listener: (e: MediaQueryListEvent) => void) => e.listeners.add(listener),
      removeListener: (listener: (e: MediaQueryListEvent) => void) => e.listeners.delete(listener),
      dispatchEvent: () => true,
    } as unknown as MediaQueryList;
  };

  return {
    set(next) {
      matches = next;
      for (const [query, e] of lists) {
        const now = next(query);
        if (now === e.last) continue;
        e.last = now;
        for (const listener of [...e.listeners]) {
          listener({ matches: now, media: query } as MediaQueryListEvent);
        }
      }
    },
    listenerCount: (query) => lists.get(query)?.listeners.size ?? 0,
  };
}
