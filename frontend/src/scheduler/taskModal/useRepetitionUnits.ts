// The unit rules of the repetition editor: its entries read as one sentence,
// largest unit first ("3 times every 1 hour and 30 minutes"), so each entry
// may only use a unit smaller than the one before it.
import type { RepetitionEntry, TimeUnit } from './types'
import { intervalToSeconds, UNIT_SECONDS } from './units'

const UNIT_ORDER: readonly TimeUnit[] = ['days', 'hours', 'minutes', 'seconds']

function newId(): string {
  return crypto.randomUUID()
}

export function useRepetitionUnits() {
  function getAvailableUnits(entries: readonly RepetitionEntry[], index: number): TimeUnit[] {
    if (index <= 0) return [...UNIT_ORDER]
    const before = entries[index - 1]
    const position = before ? UNIT_ORDER.indexOf(before.unit as TimeUnit) : -1
    if (position < 0) return ['seconds']
    return UNIT_ORDER.slice(position + 1)
  }

  function canIncludeUnit(entries: readonly RepetitionEntry[], index: number, unit: string): boolean {
    return (getAvailableUnits(entries, index) as string[]).includes(unit)
  }

  function canAddMoreRepetitions(entries: readonly RepetitionEntry[]): boolean {
    return entries.length === 0 || entries[entries.length - 1].unit !== 'seconds'
  }

  function calculateTotalSeconds(entries: readonly RepetitionEntry[]): number {
    return entries.reduce((sum, entry) => sum + intervalToSeconds(Number(entry.value) || 0, entry.unit), 0)
  }

  function decomposeInterval(seconds: number): RepetitionEntry[] {
    if (!(seconds > 0)) return [{ id: newId(), value: 1, unit: 'minutes' }]
    const entries: RepetitionEntry[] = []
    let rest = Math.floor(seconds)
    for (const unit of UNIT_ORDER) {
      const value = Math.floor(rest / UNIT_SECONDS[unit])
      rest -= value * UNIT_SECONDS[unit]
      if (value > 0) entries.push({ id: newId(), value, unit })
    }
    return entries.length > 0 ? entries : [{ id: newId(), value: 1, unit: 'minutes' }]
  }

  function createRepetition(entries: readonly RepetitionEntry[]): RepetitionEntry {
    if (entries.length === 0) return { id: newId(), count: 1, value: 1, unit: 'minutes' }
    const units = getAvailableUnits(entries, entries.length)
    return { id: newId(), value: 1, unit: units[0] ?? 'seconds' }
  }

  return {
    unitOrder: UNIT_ORDER,
    getAvailableUnits,
    canIncludeUnit,
    canAddMoreRepetitions,
    calculateTotalSeconds,
    decomposeInterval,
    createRepetition,
  }
}
