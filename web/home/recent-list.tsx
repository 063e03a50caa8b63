import type { RecentListSpec } from "../dictation";

/**
 * The history toggle and recent records of a kind. Shows nothing until the history views offer
 * their recent list; the page already hands each place its kind, title and empty text.
 */
export function RecentList(_props: { list: RecentListSpec }) {
  return null;
}

export const renderRecent = (list: RecentListSpec) => <RecentList list={list} />;
