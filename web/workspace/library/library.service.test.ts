import { beforeEach, describe, expect, it } from "vitest";
import { AuthStore } from "../../account";
import { freshAccount, signedIn, testService } from "../../account/testing";
import { TemplateApi, TextShortcutApi } from "./api";
import { localLibrary } from "./local-library";
import { promoteLocalLibrary } from "./promotion";
import { templateRepository, textShortcutRepository } from "./repository";

beforeEach(async () => {
  await freshAccount();
  AuthStore.setState({ anonId: "anon-test" });
  localLibrary.resetMemory();
});

const bilan = {
  name: "Bilan",
  content: "<p>Patient de {âge} ans. [à compléter]</p>",
  documentType: "letter" as const,
  description: "Suivi",
};

/** Another account signed in on this computer before: the stash waits for the user's word. */
const sharedComputer = () => localLibrary.update((s) => ({ ...s, knownUserIds: ["u-autre"] }));

async function anonymousItems() {
  await templateRepository.create(bilan);
  await templateRepository.create({ ...bilan, name: "Déjà là", documentType: "certificate" });
  await textShortcutRepository.create({
    name: "neuro ok",
    aliases: ["exam neuro"],
    content: "RAS",
  });
}

describe("the library against the service", () => {
  it("uploads the stash of the computer's first account at sign-in, without asking", async () => {
    await anonymousItems();
    const user = await signedIn();
    await TemplateApi.create({ ...bilan, name: " déjà LÀ " });
    expect(await promoteLocalLibrary({ userId: user.user_id, confirmed: false })).toEqual({
      status: "promoted",
      uploadedTemplates: 1,
      uploadedShortcuts: 1,
    });
    expect((await TemplateApi.list()).map((t) => t.name).sort()).toEqual([" déjà LÀ ", "Bilan"]);
    expect((await localLibrary.load()).stash).toEqual({ templates: [], shortcuts: [] });
  });

  it("keeps anonymous items on the computer, asks at sign-in, then uploads on confirmation", async () => {
    await anonymousItems();
    await sharedComputer();
    expect((await templateRepository.list()).map((t) => t.name)).toEqual(["Bilan", "Déjà là"]);

    const user = await signedIn();
    await TemplateApi.create({ ...bilan, name: " déjà LÀ " });
    const asked = await promoteLocalLibrary({ userId: user.user_id, confirmed: false });
    expect(asked).toEqual({ status: "needs-confirmation", templateCount: 1, shortcutCount: 1 });

    const done = await promoteLocalLibrary({ userId: user.user_id, confirmed: true });
    expect(done).toEqual({ status: "promoted", uploadedTemplates: 1, uploadedShortcuts: 1 });
    const templates = await templateRepository.list();
    expect(templates.map((t) => [t.name, t.documentType, t.content])).toEqual([
      [" déjà LÀ ", "letter", bilan.content],
      ["Bilan", "letter", bilan.content],
    ]);
    expect((await textShortcutRepository.list()).map((s) => [s.name, s.aliases])).toEqual([
      ["neuro ok", ["exam neuro"]],
    ]);
    // The stash is spent: a later sign-in asks nothing.
    expect(await promoteLocalLibrary({ userId: user.user_id, confirmed: false })).toEqual({
      status: "noop",
    });
  });

  it("keeps a failed upload in the stash to offer it again", async () => {
    await anonymousItems();
    await sharedComputer();
    const user = await signedIn();
    await testService.fail("templates.create", 500, { detail: "panne" }, 1);
    const done = await promoteLocalLibrary({ userId: user.user_id, confirmed: true });
    expect(done).toEqual({ status: "promoted", uploadedTemplates: 1, uploadedShortcuts: 1 });
    expect((await localLibrary.load()).stash.templates.map((t) => t.name)).toEqual(["Bilan"]);
    expect(await promoteLocalLibrary({ userId: user.user_id, confirmed: false })).toEqual({
      status: "needs-confirmation",
      templateCount: 1,
      shortcutCount: 0,
    });
  });

  it("declines once for the account, and shares a plain run in flight", async () => {
    await anonymousItems();
    await sharedComputer();
    const user = await signedIn();
    const runs = [
      promoteLocalLibrary({ userId: user.user_id, confirmed: false }),
      promoteLocalLibrary({ userId: user.user_id, confirmed: false }),
    ];
    expect(runs[0]).toBe(runs[1]);
    await Promise.all(runs);
    expect((await testService.requests("templates.list")).map((r) => r.status)).toEqual([200]);
    expect(
      await promoteLocalLibrary({ userId: user.user_id, confirmed: false, decline: true }),
    ).toEqual({ status: "declined" });
    expect(await promoteLocalLibrary({ userId: user.user_id, confirmed: false })).toEqual({
      status: "noop",
    });
    expect((await TextShortcutApi.list()).length).toBe(0);
  });

  it("shows the cached lists plus the stash when the service fails, and caches what it read", async () => {
    await textShortcutRepository.create({ name: "local", content: "ici" });
    await signedIn();
    const made = await textShortcutRepository.create({ name: "compte", content: "là-bas" });
    expect(made.id.startsWith("local-")).toBe(false);
    expect((await textShortcutRepository.list()).map((s) => s.name)).toEqual(["compte"]);

    await testService.fail("shortcuts.list", 503, { detail: "indisponible" }, 1);
    expect((await textShortcutRepository.list()).map((s) => s.name)).toEqual(["compte", "local"]);
  });

  it("sends an update without the document type and reports the service's refusal", async () => {
    await signedIn();
    const t = await templateRepository.create(bilan);
    const changed = await templateRepository.update(t.id, { name: "Bilan 2", content: "<p>a</p>" });
    expect(changed).toMatchObject({
      name: "Bilan 2",
      documentType: "letter",
      description: "Suivi",
    });
    await expect(templateRepository.update(t.id, { name: "" })).rejects.toThrow(/name/);
    await expect(templateRepository.get("inconnu")).rejects.toThrow("Modèle introuvable");
  });
});
