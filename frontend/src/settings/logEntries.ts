// The log file as the viewer shows it: entries parsed from the file's lines,
// filters, search and the day headings.

export type LogKind = 'error' | 'system' | 'mouse' | 'key'
export type LogFilter = 'all' | 'error' | 'system' | 'actions'

export const LOG_FILTERS: readonly LogFilter[] = ['all', 'error', 'system', 'actions']

export interface LogEntry {
  id: number
  timestamp: string
  time: number | null
  kind: LogKind
  fromInterface: boolean
  message: string
}

const KINDS: Record<string, LogKind> = { ERROR: 'error', SYSTEM: 'system', MOUSE: 'mouse', KEY: 'key' }
const ENTRY_LINE = /^\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}(?:\.\d+)?)\]\s+(ERROR|SYSTEM|MOUSE|KEY)\b ?(.*)$/
const INTERFACE_PREFIX = '[interface] '

/** A "YYYY-MM-DD HH:MM:SS[.fff]" stamp as local time, or null when it names no real moment. */
export function parseLocalTimestamp(stamp: string): number | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?$/.exec(stamp)
  if (!m) return null
  const [year, month, day, hour, minute, second] = m.slice(1, 7).map(Number)
  const ms = m[7] ? Math.floor(Number(`0.${m[7]}`) * 1000) : 0
  const date = new Date(year, month - 1, day, hour, minute, second, ms)
  const sameFields =
    date.getFullYear() === year &&
    date.getMonth() === month - 1 &&
    date.getDate() === day &&
    date.getHours() === hour &&
    date.getMinutes() === minute &&
    date.getSeconds() === second
  return sameFields ? date.getTime() : null
}

export function parseLogText(text: string): LogEntry[] {
  const entries: LogEntry[] = []
  for (const raw of text.split('\n')) {
    const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw
    if (line.trim() === '') continue
    const m = ENTRY_LINE.exec(line)
    if (m) {
      let rest = m[3]
      const fromInterface = rest.startsWith(INTERFACE_PREFIX)
      if (fromInterface) rest = rest.slice(INTERFACE_PREFIX.length)
      entries.push({
        id: entries.length,
        timestamp: m[1],
        time: parseLocalTimestamp(m[1]),
        kind: KINDS[m[2]],
        fromInterface,
        message: rest.trim(),
      })
    } else if (entries.length > 0) {
      // A message that spans lines (a stack, a report) continues the entry above.
      entries[entries.length - 1].message += `\n${line}`
    }
  }
  return entries
}

export function passesFilter(entry: LogEntry, filter: LogFilter): boolean {
  if (filter === 'all') return true
  if (filter === 'actions') return entry.kind === 'mouse' || entry.kind === 'key'
  return entry.kind === filter
}

export function filterCounts(entries: readonly LogEntry[]): Record<LogFilter, number> {
  const error = entries.filter((e) => e.kind === 'error').length
  const system = entries.filter((e) => e.kind === 'system').length
  return { all: entries.length, error, system, actions: entries.length - error - system }
}

/** Entries to show, newest first. */
export function visibleEntries(entries: readonly LogEntry[], filter: LogFilter, search: string): LogEntry[] {
  const needle = search.trim().toLowerCase()
  return entries
    .filter((e) => passesFilter(e, filter) && (needle === '' || e.message.toLowerCase().includes(needle)))
    .reverse()
}

/** The clipboard form of a list of entries, oldest first, one line per entry. */
export function entriesAsText(newestFirst: readonly LogEntry[]): string {
  return [...newestFirst]
    .reverse()
    .map((e) => `[${e.timestamp}] ${e.kind.toUpperCase()}${e.fromInterface ? ' (interface)' : ''} ${e.message}`)
    .join('\n')
}

function startOfDay(ms: number): number {
  const d = new Date(ms)
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime()
}

export type DayLabel =
  { kind: 'today' } | { kind: 'yesterday' } | { kind: 'date'; time: number } | { kind: 'raw'; text: string }

export function dayLabel(entry: LogEntry, now: number): DayLabel {
  if (entry.time === null) return { kind: 'raw', text: entry.timestamp.slice(0, 10) }
  const day = startOfDay(entry.time)
  const today = startOfDay(now)
  if (day === today) return { kind: 'today' }
  const yesterday = new Date(today)
  yesterday.setDate(yesterday.getDate() - 1)
  if (day === yesterday.getTime()) return { kind: 'yesterday' }
  return { kind: 'date', time: day }
}

export function sameDay(a: DayLabel, b: DayLabel): boolean {
  if (a.kind !== b.kind) return false
  if (a.kind === 'date' && b.kind === 'date') return a.time === b.time
  if (a.kind === 'raw' && b.kind === 'raw') return a.text === b.text
  return true
}

/** The time of day shown beside an entry: hours, minutes and seconds of its stamp. */
export function timeOfDay(entry: LogEntry): string {
  return entry.timestamp.slice(11, 19)
}

export const LONG_MESSAGE = 140
export const PAGE_SIZE = 150
