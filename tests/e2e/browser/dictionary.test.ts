import { join } from "node:path";
import type { Browser, Locator } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { TestUser } from "../../../service/testing/launch";
import { authRecordOf, HOST_ENV_GLOBAL, startTestService, type TestService } from "../support/service";
import { launchChromium, openPage, type OpenPage } from "./support/browser";
import { serveBundle, type StaticServer } from "./support/static-server";

const WEB_DIST = process.env.ORVANE_WEB_DIST ?? join(import.meta.dirname, "..", "..", "..", "web", "dist");
const UNAVAILABLE = "Le dictionnaire est momentanément indisponible. Réessayez dans un instant.";

let server: StaticServer;
let service: TestService;
let browser: Browser;
let p: OpenPage;
let user: TestUser;

beforeAll(async () => {
  [server, service, browser] = await Promise.all([serveBundle(WEB_DIST), startTestService(), launchChromium()]);
  user = (await service.control("POST", "/users", {})) as TestUser;
  p = await openPage(browser);
  // Signed in as the account before the bundle runs (once: the page may rotate the pair later).
  await p.page.addInitScript(
    ([name, apiBaseUrl, auth]) => {
      Object.assign(window, { [name]: { apiBaseUrl } });
      if (!localStorage.getItem("orvane-auth")) localStorage.setItem("orvane-auth", auth);
    },
    [
      HOST_ENV_GLOBAL,
      service.url,
      authRecordOf(user),
    ] as const,
  );
}, 60_000);

afterAll(async () => {
  await p?.close();
  await browser?.close();
  await Promise.all([server?.close(), service?.stop()]);
});

/** The account's entries as the service keeps them. */
async function onService(list: "corrections" | "vocabulary"): Promise<Record<string, unknown>[]> {
  const response = await fetch(`${service.url}/api/post-processing/${list}/voice_dictation`, {
    headers: { Authorization: `Bearer ${user.access_token}` },
  });
  const body = await response.json();
  return list === "corrections" ? body.corrections : body.terms;
}

/** The changes asked of the service, oldest first. */
async function operations(prefix: string): Promise<string[]> {
  const { requests } = (await service.control("GET", "/requests")) as { requests: { operation: string }[] };
  return requests.map((r) => r.operation).filter((o) => o.startsWith(prefix) && !o.endsWith(".list"));
}

const panel = () => p.page.getByRole("tabpanel");
const row = (text: string | RegExp): Locator => panel().getByRole("listitem").filter({ hasText: text });
const editedRow = () =>
  panel()
    .getByRole("listitem")
    .filter({ has: p.page.getByRole("button", { name: "Enregistrer" }) });
const toast = (text: string) => p.page.getByText(text, { exact: true }).first();

async function addCorrection(wrong: string, correct: string) {
  const form = panel().locator("form").first();
  await form.getByRole("textbox", { name: "Orthographe à éviter" }).fill(wrong);
  await form.getByRole("textbox", { name: "Orthographe préférée" }).fill(correct);
  await form.getByRole("button", { name: "Ajouter" }).click();
  await row(`${wrong} → ${correct}`).waitFor();
}

describe("the dictionary page against the service", () => {
  it("adds, edits, searches and deletes corrections", async () => {
    await p.page.goto(server.url + "/dictionary");
    await panel().getByText("Aucune correction pour l'instant").waitFor();
    await addCorrection("épistique", "épileptique");
    await toast("Correction ajoutée au dictionnaire").waitFor();
    await addCorrection("Kardégik", "Kardegic");

    // Editing the wrong form makes a new entry on the service, then deletes the old one.
    const before = (await onService("corrections")).find((c) => c.wrong_form === "épistique")!;
    await row("épistique → épileptique").getByRole("button", { name: "Modifier" }).click();
    await editedRow().getByRole("textbox", { name: "Orthographe à éviter" }).fill("épistik");
    await editedRow().getByRole("button", { name: "Enregistrer" }).click();
    await row("épistik → épileptique").waitFor();
    await toast("Correction mise à jour").waitFor();
    const after = await onService("corrections");
    expect(after.map((c) => [c.wrong_form, c.correct_form])).toEqual([
      ["Kardégik", "Kardegic"],
      ["épistik", "épileptique"],
    ]);
    expect(after.map((c) => c.id)).not.toContain(before.id);
    expect((await operations("corrections.")).slice(-2)).toEqual(["corrections.create", "corrections.delete"]);

    const search = panel().getByRole("searchbox", { name: "Rechercher une correction" });
    await search.fill("KARD");
    expect(await panel().getByRole("listitem").allTextContents()).toEqual([
      expect.stringContaining("Kardégik → Kardegic"),
    ]);
    await search.fill("zzz");
    await panel().getByText("Aucune correction ne correspond à « zzz ».").waitFor();
    await panel().getByRole("button", { name: "Effacer la recherche" }).click();
    await row("épistik").waitFor();

    await row("Kardégik").getByRole("button", { name: "Supprimer" }).click();
    const dialog = p.page.getByRole("dialog");
    await dialog.getByText("« Kardégik → Kardegic » sera définitivement supprimée.").waitFor();
    await dialog.getByRole("button", { name: "Supprimer" }).click();
    await toast("Correction supprimée").waitFor();
    await row("Kardégik").waitFor({ state: "detached" });
    expect((await onService("corrections")).map((c) => c.wrong_form)).toEqual(["épistik"]);
  });

  it("adds, edits and deletes vocabulary terms", async () => {
    await p.page.goto(server.url + "/dictionary");
    await p.page.getByRole("tab", { name: "Vocabulaire" }).click();
    await panel().getByText("Aucun terme pour l'instant").waitFor();
    for (const term of ["HbA1c", "Doliprane"]) {
      await panel().getByRole("textbox", { name: "Nouveau terme" }).first().fill(term);
      await panel().getByRole("button", { name: "Ajouter" }).click();
      await row(term).waitFor();
    }
    await toast("Terme ajouté au dictionnaire").waitFor();

    await panel().getByRole("button", { name: "Modifier HbA1c" }).click();
    await editedRow().getByRole("textbox", { name: "Nouveau terme" }).fill("HbA1C");
    await editedRow().getByRole("button", { name: "Enregistrer" }).click();
    await row("HbA1C").waitFor();
    expect((await onService("vocabulary")).map((t) => t.term)).toEqual(["Doliprane", "HbA1C"]);

    await panel().getByRole("searchbox", { name: "Rechercher un terme" }).fill("doli");
    expect(await panel().getByRole("listitem").allTextContents()).toEqual(["Doliprane"]);
    await panel().getByRole("searchbox", { name: "Rechercher un terme" }).fill("");

    await panel().getByRole("button", { name: "Supprimer Doliprane" }).click();
    await p.page.getByRole("dialog").getByText("« Doliprane » sera définitivement supprimé.").waitFor();
    await p.page.getByRole("dialog").getByRole("button", { name: "Supprimer" }).click();
    await toast("Terme supprimé").waitFor();
    expect((await onService("vocabulary")).map((t) => t.term)).toEqual(["HbA1C"]);
  });

  it("says when the dictionary is unavailable, and loads again on retry", async () => {
    await service.control("POST", "/faults", {
      operation: "corrections.list",
      status: 503,
      body: { code: "UNAVAILABLE", detail: "indisponible" },
      times: 1,
    });
    await p.page.goto(server.url + "/dictionary");
    await panel().getByText(UNAVAILABLE).waitFor();
    await panel().getByRole("button", { name: "Réessayer" }).click();
    await row("épistik → épileptique").waitFor();
  });
});
