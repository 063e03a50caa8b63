// The lists read from the service when signed in, from the local library otherwise or when the
// service cannot be reached.
import { AuthStore } from "../../account";
import { TemplateApi, TextShortcutApi } from "./api";
import { localLibrary, type LocalLibrary } from "./local-library";
import type {
  Template,
  TemplateInput,
  TemplatePatch,
  TextShortcut,
  TextShortcutInput,
  TextShortcutPatch,
} from "./records";
import {
  addLocalShortcut,
  addLocalTemplate,
  changeLocalShortcut,
  changeLocalTemplate,
  libraryShortcuts,
  libraryTemplates,
  removeLocalItem,
  setLibraryCache,
  type LocalLibrarySnapshot,
} from "./snapshot";

export const LIBRARY_TEXTS = {
  templateNotFound: "Modèle introuvable",
  shortcutNotFound: "Raccourci introuvable",
  localCreateFailed: "Création locale impossible",
} as const;

function signedInUser(): string | null | undefined {
  const { isAuthenticated, user } = AuthStore.getState();
  return isAuthenticated ? (user?.id ?? null) : undefined;
}

const isAbort = (failure: unknown) => failure instanceof Error && failure.name === "AbortError";

interface Item {
  id: string;
  name: string;
}

/** What differs between templates and shortcuts; the rules are the same. */
interface Kind<T extends Item, I, P> {
  list: "templates" | "shortcuts";
  notFound: string;
  api: {
    list: (documentType: string | undefined, signal?: AbortSignal) => Promise<T[]>;
    get?: (id: string) => Promise<T>;
    create: (input: I) => Promise<T>;
    update: (id: string, patch: P) => Promise<T>;
    delete: (id: string) => Promise<void>;
  };
  merged: (snapshot: LocalLibrarySnapshot) => T[];
  add: (snapshot: LocalLibrarySnapshot, input: I) => { snapshot: LocalLibrarySnapshot; item: T };
  change: (
    snapshot: LocalLibrarySnapshot,
    id: string,
    patch: P,
  ) => { snapshot: LocalLibrarySnapshot };
}

class LibraryRepository<T extends Item, I, P> {
  constructor(
    protected readonly kind: Kind<T, I, P>,
    protected readonly library: LocalLibrary,
  ) {}

  /** The cache with `items` as this kind's list (the other list is kept). */
  private cacheWith(s: LocalLibrarySnapshot, userId: string | null, items: T[]) {
    const list = this.kind.list;
    return setLibraryCache(
      s,
      userId || s.cache.userId || "",
      list === "templates" ? (items as unknown as Template[]) : s.cache.templates,
      list === "shortcuts" ? (items as unknown as TextShortcut[]) : s.cache.shortcuts,
    );
  }

  protected async listWith(
    documentType: string | undefined,
    signal: AbortSignal | undefined,
    keep: (item: T) => boolean,
  ): Promise<T[]> {
    const user = signedInUser();
    if (user !== undefined) {
      try {
        const items = await this.kind.api.list(documentType, signal);
        if (signal?.aborted || documentType) return items;
        await this.library.update((s) => this.cacheWith(s, user, items)).catch(() => undefined);
        return items;
      } catch (failure) {
        if (isAbort(failure) || signal?.aborted) throw failure;
      }
    }
    return this.kind.merged(await this.library.load()).filter(keep);
  }

  async get(id: string): Promise<T> {
    if (signedInUser() !== undefined && this.kind.api.get) {
      try {
        return await this.kind.api.get(id);
      } catch {
        // the library may still hold it
      }
    }
    const found = this.kind.merged(await this.library.load()).find((item) => item.id === id);
    if (!found) throw new Error(this.kind.notFound);
    return found;
  }

  async create(input: I): Promise<T> {
    if (signedInUser() !== undefined) {
      const item = await this.kind.api.create(input);
      await this.cacheRemote(item);
      return item;
    }
    let made: T | null = null;
    try {
      await this.library.update((s) => {
        const added = this.kind.add(s, input);
        made = added.item;
        return added.snapshot;
      });
    } catch {
      throw new Error(LIBRARY_TEXTS.localCreateFailed);
    }
    if (!made) throw new Error(LIBRARY_TEXTS.localCreateFailed);
    return made;
  }

  async update(id: string, patch: P): Promise<T> {
    if (signedInUser() !== undefined) {
      const item = await this.kind.api.update(id, patch);
      await this.cacheRemote(item);
      return item;
    }
    const next = await this.library.update((s) => this.kind.change(s, id, patch).snapshot);
    const found = this.kind.merged(next).find((item) => item.id === id);
    if (!found) throw new Error(this.kind.notFound);
    return found;
  }

  async delete(id: string): Promise<void> {
    if (signedInUser() !== undefined) await this.kind.api.delete(id);
    await this.library.update((s) => removeLocalItem(s, this.kind.list, id));
  }

  /** A failure to keep the local copy does not undo what the service did. */
  async cacheRemote(item: T): Promise<void> {
    await this.library
      .update((s) => {
        const cached = (s.cache[this.kind.list] as unknown as T[]).filter((x) => x.id !== item.id);
        return this.cacheWith(s, signedInUser() ?? null, [...cached, item]);
      })
      .catch(() => undefined);
  }
}

export class TemplateRepository extends LibraryRepository<Template, TemplateInput, TemplatePatch> {
  constructor(library: LocalLibrary = localLibrary, api = TemplateApi) {
    super(
      {
        list: "templates",
        notFound: LIBRARY_TEXTS.templateNotFound,
        api,
        merged: libraryTemplates,
        add: (s, input) => addLocalTemplate(s, input),
        change: (s, id, patch) => changeLocalTemplate(s, id, patch),
      },
      library,
    );
  }

  list(documentType?: string, signal?: AbortSignal): Promise<Template[]> {
    return this.listWith(
      documentType,
      signal,
      (t) => !documentType || t.documentType === documentType,
    );
  }

  cacheRemoteTemplate(template: Template): Promise<void> {
    return this.cacheRemote(template);
  }
}

export class TextShortcutRepository extends LibraryRepository<
  TextShortcut,
  TextShortcutInput,
  TextShortcutPatch
> {
  constructor(library: LocalLibrary = localLibrary, api = TextShortcutApi) {
    super(
      {
        list: "shortcuts",
        notFound: LIBRARY_TEXTS.shortcutNotFound,
        api: { ...api, list: (_type, signal) => api.list(signal) },
        merged: libraryShortcuts,
        add: (s, input) => addLocalShortcut(s, input),
        change: (s, id, patch) => changeLocalShortcut(s, id, patch),
      },
      library,
    );
  }

  list(signal?: AbortSignal): Promise<TextShortcut[]> {
    return this.listWith(undefined, signal, () => true);
  }

  cacheRemoteShortcut(shortcut: TextShortcut): Promise<void> {
    return this.cacheRemote(shortcut);
  }
}

export const templateRepository = new TemplateRepository();
export const textShortcutRepository = new TextShortcutRepository();
