import { join } from "node:path";
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import type { TestUser } from "../../../service/testing/launch";
import { HOST_ENV_GLOBAL, startTestService, type TestService } from "../support/service";
import { launchChromium, openPage, type OpenPage } from "./support/browser";
import { serveBundle, type StaticServer } from "./support/static-server";

const WEB_DIST = process.env.ORVANE_WEB_DIST ?? join(import.meta.dirname, "..", "..", "..", "web", "dist");

let server: StaticServer;
let service: TestService;
let browser: Browser;
let p: OpenPage;

beforeAll(async () => {
  [server, service, browser] = await Promise.all([serveBundle(WEB_DIST), startTestService(), launchChromium()]);
  p = await openPage(browser);
  await p.page.addInitScript(
    ([name, apiBaseUrl]) => Object.assign(window, { [name]: { apiBaseUrl } }),
    [HOST_ENV_GLOBAL, service.url] as const,
  );
});

afterAll(async () => {
  await p?.close();
  await browser?.close();
  await Promise.all([server?.close(), service?.stop()]);
});

async function listed(user: TestUser, path: string): Promise<Record<string, unknown>> {
  const response = await fetch(service.url + path, { headers: { Authorization: `Bearer ${user.access_token}` } });
  return (await response.json()) as Record<string, unknown>;
}

describe("templates and text shortcuts in the web edition", () => {
  it("keeps an anonymous user's items and uploads them to the first account signed in here", async () => {
    const { page } = p;
    await page.goto(`${server.url}/templates`);
    await page.waitForFunction(() => localStorage.getItem("anon_id") !== null);
    await page.getByText("Aucun modèle pour l'instant.").waitFor();

    await page.getByRole("button", { name: "Nouveau", exact: true }).click();
    const form = page.getByRole("dialog");
    await form.getByLabel("Nom").fill("Bilan de suivi");
    await form.getByRole("textbox", { name: "Contenu (trame)" }).click();
    await page.keyboard.type("Patient de {âge} ans. [à compléter]");
    await expect.poll(() => form.locator(".template-variable").allTextContents()).toEqual(["{âge}"]);
    await form.getByRole("button", { name: "Enregistrer" }).click();
    await page.getByText("Modèle créé").first().waitFor();
    await page.getByRole("list", { name: "Modèles de compte rendu" }).getByText("Bilan de suivi").waitFor();

    await page.goto(`${server.url}/shortcuts`);
    await page.getByRole("button", { name: "Créer mon premier raccourci" }).click();
    const shortcutForm = page.getByRole("dialog");
    await shortcutForm.getByLabel("Déclencheur", { exact: true }).fill("examen neuro normal");
    await shortcutForm.getByLabel("Autres déclencheurs (optionnel)").fill("neuro ok; exam neuro");
    await shortcutForm.getByLabel("Texte de remplacement").fill("Patient conscient, orienté.");
    await shortcutForm.getByRole("button", { name: "Enregistrer" }).click();
    await page.getByText("Raccourci créé").first().waitFor();

    // Signed in the way the account portal sends a browser back.
    const user = (await service.control("POST", "/users", {})) as TestUser;
    await page.goto(`${server.url}/hub-auth/${encodeURIComponent(user.access_token)}/${encodeURIComponent(user.refresh_token)}`);
    // No other account has used this browser: nothing to ask.

    await expect
      .poll(async () => ((await listed(user, "/api/v1/private-templates")).templates as { name: string }[]).map((t) => t.name), { timeout: 20_000 })
      .toEqual(["Bilan de suivi"]);
    expect(await page.getByText(/sur cet ordinateur/).count()).toBe(0);
    const templates = (await listed(user, "/api/v1/private-templates")).templates as { content: string }[];
    expect(templates[0]!.content).toBe("<p>Patient de {âge} ans. [à compléter]</p>");
    expect((await listed(user, "/api/v1/ai-assistant/text-shortcuts")).text_shortcuts).toEqual([
      expect.objectContaining({ name: "examen neuro normal", aliases: ["neuro ok", "exam neuro"] }),
    ]);
    // The page's list follows the account's.
    await page.goto(`${server.url}/shortcuts`);
    await page.getByText("examen neuro normal").waitFor();
  });
});
