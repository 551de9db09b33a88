// The library's arithmetic, kept apart from the components so that the
// ordering, the paging, the fitting of rows to the window and the copy names
// are the same wherever the list is shown.
import type { Macro } from '@/macros/types'

/** How many of the newest non-favourites are pulled up under the favourites. */
export const RECENT_COUNT = 3
/** Fewer rows than this never fit the window worth paging. */
export const MIN_PAGE_SIZE = 3
/** Room kept for the footer and the margins around the table. */
export const TABLE_CHROME_PX = 130
/** The height of a row before any is drawn. */
export const DEFAULT_ROW_HEIGHT_PX = 64
/** Longer names do not fit a tab, a row or a desktop launcher's title. */
export const MAX_MACRO_NAME_LENGTH = 100

/** One row of the library table. */
export interface LibraryRow {
  id: string
  name: string
  filePath: string
  lastModified: number
  lastExecution?: number
  shortcut: string | null
  execution_mode?: string
  isEnabled: boolean
  isFavorite: boolean
  isRecent: boolean
  iconName?: string
  iconColor?: string
  commandCount: number
}

export interface OrderedLibrary {
  list: Macro[]
  recentIds: Set<string>
}

const isFavorite = (macro: Macro): boolean => macro.is_favorite === true
const updatedAt = (macro: Macro): number => (typeof macro.updated_at === 'number' ? macro.updated_at : 0)

/**
 * Favourites first, then everything else, each newest update first. The first
 * few non-favourites are the recent set: sorted this way they already come
 * right after the favourites, so the shown list is the sorted list.
 */
export function orderLibrary(macros: readonly Macro[]): OrderedLibrary {
  const list = [...macros].sort((a, b) => {
    const favourite = Number(isFavorite(b)) - Number(isFavorite(a))
    return favourite !== 0 ? favourite : updatedAt(b) - updatedAt(a)
  })
  const recentIds = new Set<string>()
  for (const macro of list) {
    if (recentIds.size >= RECENT_COUNT) break
    if (!isFavorite(macro)) recentIds.add(macro.id)
  }
  return { list, recentIds }
}

export function pageCount(total: number, pageSize: number): number {
  return Math.ceil(total / pageSize)
}

export function pageSlice<T>(list: readonly T[], page: number, pageSize: number): T[] {
  const start = (page - 1) * pageSize
  return list.slice(start, start + pageSize)
}

/** The footer's numbers, 1-based and inclusive. */
export function shownRange(page: number, pageSize: number, total: number): { start: number; end: number } {
  return { start: (page - 1) * pageSize + 1, end: Math.min(page * pageSize, total) }
}

export interface TableMeasures {
  /** The scrolling ancestor's visible height. */
  viewportHeight: number
  /** Where the table starts inside that ancestor. */
  tableOffset: number
  headerHeight: number
  /** The first row's height, or undefined when no row is drawn. */
  rowHeight?: number
}

/** How many rows fit below the header in what the window leaves to the table. */
export function fittingPageSize(measures: TableMeasures): number {
  const rowHeight = measures.rowHeight && measures.rowHeight > 0 ? measures.rowHeight : DEFAULT_ROW_HEIGHT_PX
  const available = measures.viewportHeight - measures.tableOffset
  const rows = Math.floor((available - measures.headerHeight - TABLE_CHROME_PX) / rowHeight)
  return Number.isFinite(rows) ? Math.max(MIN_PAGE_SIZE, rows) : MIN_PAGE_SIZE
}

/** Lower-cased name and tags, computed once per load rather than per keystroke. */
export function searchText(macro: Macro): string {
  const tags = typeof macro.tags === 'string' ? macro.tags : ''
  return `${String(macro.name ?? '')}\u0000${tags}`.toLowerCase()
}

export function toLibraryRow(
  macro: Macro,
  lastRun: Readonly<Record<string, number>>,
  recentIds: ReadonlySet<string>,
): LibraryRow {
  const favourite = isFavorite(macro)
  const row: LibraryRow = {
    id: macro.id,
    name: macro.name,
    filePath: macro.id,
    lastModified: macro.updated_at,
    shortcut: macro.shortcut ?? null,
    execution_mode: macro.execution_mode,
    isEnabled: macro.is_enabled !== false,
    isFavorite: favourite,
    isRecent: !favourite && recentIds.has(macro.id),
    iconName: macro.icon_name,
    iconColor: macro.icon_color,
    commandCount: typeof macro.actions_count === 'number' ? macro.actions_count : 0,
  }
  const last = lastRun[macro.name]
  if (typeof last === 'number') row.lastExecution = last
  return row
}

export type NameProblem = 'empty' | 'tooLong'

/** Why a typed name cannot be stored, or null when it can (after trimming). */
export function nameProblem(name: string): NameProblem | null {
  const trimmed = name.trim()
  if (trimmed === '') return 'empty'
  if ([...trimmed].length > MAX_MACRO_NAME_LENGTH) return 'tooLong'
  return null
}

/** The macro's icon colour as "#rrggbb", for the desktop launcher's dialog; null when it has none. */
export function launcherColor(background: string | undefined): string | null {
  const match = /^rgb\(\s*(\d+),\s*(\d+),\s*(\d+)\s*\)$/.exec(background ?? '')
  if (!match) return null
  const hex = match.slice(1, 4).map((part) => Math.min(255, Number(part)).toString(16).padStart(2, '0'))
  return `#${hex.join('').toUpperCase()}`
}
