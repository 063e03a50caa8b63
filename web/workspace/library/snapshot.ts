// The local library's stored form and the pure operations on it.
import {
  newLocalId,
  type Template,
  type TemplateInput,
  type TemplatePatch,
  type TextShortcut,
  type TextShortcutInput,
  type TextShortcutPatch,
} from "./records";

export const LOCAL_LIBRARY_VERSION = 1;

export interface LocalLibrarySnapshot {
  version: number;
  /** Made while anonymous, not yet on an account. */
  stash: { templates: Template[]; shortcuts: TextShortcut[] };
  /** The signed-in account's lists as last read. */
  cache: { userId: string | null; templates: Template[]; shortcuts: TextShortcut[] };
  knownUserIds: string[];
  declinedForUserIds: string[];
}

export function emptyLocalLibrary(): LocalLibrarySnapshot {
  return {
    version: LOCAL_LIBRARY_VERSION,
    stash: { templates: [], shortcuts: [] },
    cache: { userId: null, templates: [], shortcuts: [] },
    knownUserIds: [],
    declinedForUserIds: [],
  };
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

// An item without a text id and name could be neither shown nor changed: it is left out.
function items<T>(value: unknown): T[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (v) => isObject(v) && typeof v.id === "string" && typeof v.name === "string",
  ) as T[];
}

function texts(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
}

/** Anything unreadable or of another version reads as the empty library. */
export function parseLocalLibrary(text: string | null | undefined): LocalLibrarySnapshot {
  if (!text) return emptyLocalLibrary();
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return emptyLocalLibrary();
  }
  if (!isObject(raw) || raw.version !== LOCAL_LIBRARY_VERSION) return emptyLocalLibrary();
  const stash = isObject(raw.stash) ? raw.stash : {};
  const cache = isObject(raw.cache) ? raw.cache : {};
  return {
    version: LOCAL_LIBRARY_VERSION,
    stash: { templates: items(stash.templates), shortcuts: items(stash.shortcuts) },
    cache: {
      userId: typeof cache.userId === "string" ? cache.userId : null,
      templates: items(cache.templates),
      shortcuts: items(cache.shortcuts),
    },
    knownUserIds: texts(raw.knownUserIds),
    declinedForUserIds: texts(raw.declinedForUserIds),
  };
}

export function cloneLibrary(snapshot: LocalLibrarySnapshot): LocalLibrarySnapshot {
  return structuredClone(snapshot);
}

interface Named {
  id: string;
  name: string;
}

const nameKey = (name: string) => name.trim().toLowerCase();

export function isAlreadyInList(item: Named, list: Named[]): boolean {
  const key = nameKey(item.name ?? "");
  if (!key && !item.id) return false;
  return list.some((other) => other.id === item.id || (!!key && nameKey(other.name ?? "") === key));
}

/** One item per name (the id for a blank name): the cache's order, the stash's copy winning. */
export function mergeByName<T extends Named>(stash: T[], cache: T[]): T[] {
  const keyOf = (item: T) => nameKey(item.name ?? "") || `id:${item.id}`;
  const merged = new Map<string, T>();
  for (const item of cache) merged.set(keyOf(item), item);
  for (const item of stash) merged.set(keyOf(item), item);
  return [...merged.values()];
}

export function libraryTemplates(snapshot: LocalLibrarySnapshot): Template[] {
  return mergeByName(snapshot.stash.templates, snapshot.cache.templates);
}

export function libraryShortcuts(snapshot: LocalLibrarySnapshot): TextShortcut[] {
  return mergeByName(snapshot.stash.shortcuts, snapshot.cache.shortcuts);
}

export type LibraryMergePlan =
  | { action: "noop"; reason: "empty" | "declined" }
  | { action: "mark-cleared"; templates: []; shortcuts: [] }
  | { action: "confirm" | "auto"; templates: Template[]; shortcuts: TextShortcut[] };

/**
 * What to do with the stash when `userId` signs in: the items the account lacks go up at once
 * when no other account has used this computer ("auto"), else only on the user's word.
 */
export function planStashMerge(
  snapshot: LocalLibrarySnapshot,
  userId: string,
  accountTemplates: Template[],
  accountShortcuts: TextShortcut[],
): LibraryMergePlan {
  const { templates, shortcuts } = snapshot.stash;
  if (templates.length === 0 && shortcuts.length === 0) return { action: "noop", reason: "empty" };
  if (snapshot.declinedForUserIds.includes(userId)) return { action: "noop", reason: "declined" };
  const newTemplates = templates.filter((t) => !isAlreadyInList(t, accountTemplates));
  const newShortcuts = shortcuts.filter((s) => !isAlreadyInList(s, accountShortcuts));
  if (newTemplates.length === 0 && newShortcuts.length === 0) {
    return { action: "mark-cleared", templates: [], shortcuts: [] };
  }
  const shared = snapshot.knownUserIds.some((id) => id !== userId);
  return { action: shared ? "confirm" : "auto", templates: newTemplates, shortcuts: newShortcuts };
}

const withUser = (list: string[], userId: string) =>
  list.includes(userId) ? list : [...list, userId];

export function markStashPromoted(
  snapshot: LocalLibrarySnapshot,
  userId: string,
  failedTemplateIds: string[],
  failedShortcutIds: string[],
): LocalLibrarySnapshot {
  return {
    ...snapshot,
    stash: {
      templates: snapshot.stash.templates.filter((t) => failedTemplateIds.includes(t.id)),
      shortcuts: snapshot.stash.shortcuts.filter((s) => failedShortcutIds.includes(s.id)),
    },
    knownUserIds: withUser(snapshot.knownUserIds, userId),
    declinedForUserIds: snapshot.declinedForUserIds.filter((id) => id !== userId),
  };
}

export function markStashDeclined(
  snapshot: LocalLibrarySnapshot,
  userId: string,
): LocalLibrarySnapshot {
  return {
    ...snapshot,
    knownUserIds: withUser(snapshot.knownUserIds, userId),
    declinedForUserIds: withUser(snapshot.declinedForUserIds, userId),
  };
}

export function setLibraryCache(
  snapshot: LocalLibrarySnapshot,
  userId: string,
  templates: Template[],
  shortcuts: TextShortcut[],
): LocalLibrarySnapshot {
  return {
    ...snapshot,
    cache: { userId, templates, shortcuts },
    knownUserIds: withUser(snapshot.knownUserIds, userId),
  };
}

export function libraryPromptTexts(
  templateCount: number,
  shortcutCount: number,
): { title: string; description: string } {
  const parts: string[] = [];
  if (templateCount > 0) parts.push(templateCount === 1 ? "1 modèle" : `${templateCount} modèles`);
  if (shortcutCount > 0) {
    parts.push(shortcutCount === 1 ? "1 raccourci" : `${shortcutCount} raccourcis`);
  }
  const plural = templateCount + shortcutCount > 1;
  return {
    title: `${parts.join(" et ")} trouvé${plural ? "s" : ""} sur cet ordinateur`,
    description: plural
      ? "Les ajouter à ce compte ? Ils resteront aussi en cache local."
      : "L’ajouter à ce compte ? Il restera aussi en cache local.",
  };
}

// Local item operations: the stash receives what is made, a change lands where the item is.

export function addLocalTemplate(
  snapshot: LocalLibrarySnapshot,
  input: TemplateInput,
  now = new Date().toISOString(),
): { snapshot: LocalLibrarySnapshot; item: Template } {
  const item: Template = {
    id: newLocalId(),
    name: input.name,
    description: input.description ?? null,
    content: input.content,
    documentType: input.documentType,
    isDefault: false,
    aiInstructions: input.aiInstructions ?? null,
    createdAt: now,
    updatedAt: now,
  };
  const stash = { ...snapshot.stash, templates: [...snapshot.stash.templates, item] };
  return { snapshot: { ...snapshot, stash }, item };
}

export function addLocalShortcut(
  snapshot: LocalLibrarySnapshot,
  input: TextShortcutInput,
  now = new Date().toISOString(),
): { snapshot: LocalLibrarySnapshot; item: TextShortcut } {
  const item: TextShortcut = {
    id: newLocalId(),
    name: input.name,
    aliases: input.aliases ?? [],
    content: input.content,
    createdAt: now,
    updatedAt: now,
  };
  const stash = { ...snapshot.stash, shortcuts: [...snapshot.stash.shortcuts, item] };
  return { snapshot: { ...snapshot, stash }, item };
}

function patchIn<T extends Named>(
  snapshot: LocalLibrarySnapshot,
  kind: "templates" | "shortcuts",
  id: string,
  patch: (item: T) => T,
): { snapshot: LocalLibrarySnapshot; item: T | null } {
  for (const place of ["stash", "cache"] as const) {
    const list = snapshot[place][kind] as unknown as T[];
    const at = list.findIndex((item) => item.id === id);
    if (at < 0) continue;
    const item = patch(list[at]!);
    const next = list.map((old, i) => (i === at ? item : old));
    return { snapshot: { ...snapshot, [place]: { ...snapshot[place], [kind]: next } }, item };
  }
  return { snapshot, item: null };
}

export function changeLocalTemplate(
  snapshot: LocalLibrarySnapshot,
  id: string,
  patch: TemplatePatch & { documentType?: Template["documentType"] },
  now = new Date().toISOString(),
) {
  return patchIn<Template>(snapshot, "templates", id, (t) => ({
    ...t,
    name: patch.name ?? t.name,
    content: patch.content ?? t.content,
    documentType: patch.documentType ?? t.documentType,
    description: "description" in patch ? (patch.description ?? null) : t.description,
    aiInstructions: "aiInstructions" in patch ? (patch.aiInstructions ?? null) : t.aiInstructions,
    updatedAt: now,
  }));
}

export function changeLocalShortcut(
  snapshot: LocalLibrarySnapshot,
  id: string,
  patch: TextShortcutPatch,
  now = new Date().toISOString(),
) {
  return patchIn<TextShortcut>(snapshot, "shortcuts", id, (s) => ({
    ...s,
    name: patch.name ?? s.name,
    aliases: patch.aliases ?? s.aliases,
    content: patch.content ?? s.content,
    updatedAt: now,
  }));
}

export function removeLocalItem(
  snapshot: LocalLibrarySnapshot,
  kind: "templates" | "shortcuts",
  id: string,
): LocalLibrarySnapshot {
  const drop = <T extends Named>(list: T[]) => list.filter((item) => item.id !== id);
  if (kind === "templates") {
    return {
      ...snapshot,
      stash: { ...snapshot.stash, templates: drop(snapshot.stash.templates) },
      cache: { ...snapshot.cache, templates: drop(snapshot.cache.templates) },
    };
  }
  return {
    ...snapshot,
    stash: { ...snapshot.stash, shortcuts: drop(snapshot.stash.shortcuts) },
    cache: { ...snapshot.cache, shortcuts: drop(snapshot.cache.shortcuts) },
  };
}

/** The stash of `from` added to `into`'s; an id already there is kept once. */
export function mergeStashes(
  into: LocalLibrarySnapshot,
  from: LocalLibrarySnapshot,
): LocalLibrarySnapshot {
  const byId = <T extends Named>(a: T[], b: T[]) => [
    ...a,
    ...b.filter((item) => !a.some((x) => x.id === item.id)),
  ];
  return {
    ...into,
    stash: {
      templates: byId(into.stash.templates, from.stash.templates),
      shortcuts: byId(into.stash.shortcuts, from.stash.shortcuts),
    },
  };
}
