import { toast } from "../shared/ui";
import { AuthStore } from "./auth-store";
import { countScopeDrafts, isUserScope } from "./scope-data";
import { currentStorageScope } from "./storage-scope";

export const DRAFTS_KEPT_TITLE = "Brouillons conservés";

export const draftsKeptText = (count: number) =>
  `${count} brouillon(s) non synchronisé(s) seront conservés hors ligne et restaurés à votre reconnexion`;

/** The account menu's sign-out: the account's unsynchronised drafts are kept aside, and said so. */
export async function logoutKeepingDrafts(): Promise<void> {
  const scope = currentStorageScope();
  let drafts = 0;
  if (isUserScope(scope)) drafts = await countScopeDrafts(scope).catch(() => 0);
  AuthStore.getState().logout();
  if (drafts > 0) toast({ title: DRAFTS_KEPT_TITLE, description: draftsKeptText(drafts) });
}
