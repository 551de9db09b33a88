import { describe, expect, it } from 'vitest'
import { dayLabel, entriesAsText, filterCounts, parseLogText, parseLocalTimestamp, visibleEntries } from './logEntries'

const LOG = [
  'stray line before any entry',
  '[2026-01-05 10:00:00.123] ERROR Failed to open file',
  '  at reader (stack line)',
  '',
  '[2026-01-05 10:00:01] SYSTEM   Velto started\r',
  '[2026-01-05 10:00:02] WARN not a label we know',
  '[2026-01-05 10:00:03] ERROR [interface] Saving sound settings: disk full',
  '[2026-01-05 10:00:04] MOUSE Linux left click at (640, 360) successful',
  '[2026-01-05 10:00:05] KEY single key a successful',
  '[2026-01-05 10:00:06] KEYBOARD is not the KEY label',
].join('\n')

describe('parsing the log file', () => {
  const entries = parseLogText(LOG)

  it('makes one entry per entry line, continuation lines kept whole', () => {
    expect(entries.map((e) => e.kind)).toEqual(['error', 'system', 'error', 'mouse', 'key'])
    expect(entries[0]).toMatchObject({
      id: 0,
      timestamp: '2026-01-05 10:00:00.123',
      message: 'Failed to open file\n  at reader (stack line)',
    })
    expect(entries[0].time).toBe(new Date(2026, 0, 5, 10, 0, 0, 123).getTime())
  })

  it('attaches a line with an unknown label to the entry above', () => {
    expect(entries[1].message).toBe('Velto started\n[2026-01-05 10:00:02] WARN not a label we know')
  })

  it('recognises failures reported by the interface', () => {
    expect(entries[2]).toMatchObject({ fromInterface: true, message: 'Saving sound settings: disk full' })
  })

  it('requires the label to end at a word boundary', () => {
    expect(entries[4].message).toBe('single key a successful\n[2026-01-05 10:00:06] KEYBOARD is not the KEY label')
  })

  it.each([
    ['2026-02-30 10:00:00', null],
    ['2026-01-05 25:00:00', null],
    ['2026-01-05 10:00:00.5', new Date(2026, 0, 5, 10, 0, 0, 500).getTime()],
  ])('reads the stamp %s', (stamp, time) => {
    expect(parseLocalTimestamp(stamp)).toBe(time)
  })
})

describe('showing entries', () => {
  const entries = parseLogText(LOG)

  it('counts over all entries whatever the filter', () => {
    expect(filterCounts(entries)).toEqual({ all: 5, error: 2, system: 1, actions: 2 })
  })

  it('filters, searches without regard to case and puts the newest first', () => {
    expect(visibleEntries(entries, 'actions', '').map((e) => e.kind)).toEqual(['key', 'mouse'])
    expect(visibleEntries(entries, 'all', 'DISK FULL').map((e) => e.id)).toEqual([2])
    expect(visibleEntries(entries, 'error', 'velto')).toEqual([])
  })

  it('copies the shown list oldest first, one line per entry', () => {
    const shown = visibleEntries(entries, 'error', '')
    expect(entriesAsText(shown)).toBe(
      '[2026-01-05 10:00:00.123] ERROR Failed to open file\n  at reader (stack line)\n' +
        '[2026-01-05 10:00:03] ERROR (interface) Saving sound settings: disk full',
    )
  })

  it.each([
    ['2026-01-05 23:59:59', { kind: 'today' }],
    ['2026-01-04 00:00:00', { kind: 'yesterday' }],
    ['2026-01-03 12:00:00', { kind: 'date', time: new Date(2026, 0, 3).getTime() }],
    ['2026-13-01 12:00:00', { kind: 'raw', text: '2026-13-01' }],
  ])('an entry of %s is headed %j', (stamp, label) => {
    const [entry] = parseLogText(`[${stamp}] SYSTEM x`)
    expect(dayLabel(entry, new Date(2026, 0, 5, 8).getTime())).toEqual(label)
  })
})
