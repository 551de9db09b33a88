export type SelectValue = string | number | boolean | null
export type SelectOption = SelectValue | { value: SelectValue; label: string }

export function optionValue(option: SelectOption): SelectValue {
  return option !== null && typeof option === 'object' ? option.value : option
}

export function optionLabel(option: SelectOption): string {
  return option !== null && typeof option === 'object' ? option.label : String(option)
}

/** The value a wheel turn selects: the next option down, the previous up; none past either end. */
export function wheelTarget(
  options: readonly SelectOption[],
  current: SelectValue,
  deltaY: number,
): SelectValue | undefined {
  if (deltaY === 0) return undefined
  const index = options.findIndex((option) => optionValue(option) === current)
  const next = index + (deltaY > 0 ? 1 : -1)
  if (index === -1 || next < 0 || next >= options.length) return undefined
  return optionValue(options[next])
}
