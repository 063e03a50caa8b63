import { RecentHistorySection, type RecentListSpec } from "../dictation";

/** The history toggle and the recent records of one kind. */
export function RecentList({ list }: { list: RecentListSpec }) {
  return <RecentHistorySection mode={list.kind} title={list.title} emptyMessage={list.emptyText} />;
}

export const renderRecent = (list: RecentListSpec) => <RecentList list={list} />;
