// Local calendar days are the point of several cases here: run them in a zone
// that is not UTC so that a slip through UTC shows.
process.env.TZ = 'Europe/Paris'

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { nextTick } from 'vue'
import { i18n } from '@/i18n'
import TaskModal from './TaskModal.vue'
import RepetitionManager from './RepetitionManager.vue'
import DatePicker from './DatePicker.vue'
import TimePicker from './TimePicker.vue'
import NumberInput from './NumberInput.vue'
import TimeUnitSelect from './TimeUnitSelect.vue'
import { useRepetitionUnits } from './useRepetitionUnits'
import { hourAt, minuteAt } from './dial'
import { parseLocalDate, secondsToLargestUnit } from './units'
import type { EditableTask, RepetitionEntry, RepetitionValue, TaskModalResult } from './types'

const MACROS = [
  { name: 'Report', filePath: '9b1d2e3f-aaaa-4bbb-8ccc-123456789abc' },
  { name: 'Backup', filePath: '1c2d3e4f-bbbb-4ccc-8ddd-abcdefabcdef' },
]
// Wednesday 10 June 2026, 14:02:30 in Paris.
const NOW = new Date(2026, 5, 10, 14, 2, 30)

const global = { plugins: [i18n] }
let wrappers: VueWrapper[] = []

function track<T extends VueWrapper>(wrapper: T): T {
  wrappers.push(wrapper)
  return wrapper
}

beforeEach(() => {
  i18n.global.locale.value = 'fr'
  vi.useFakeTimers({ toFake: ['Date', 'setTimeout', 'clearTimeout'] })
  vi.setSystemTime(NOW)
})
afterEach(() => {
  for (const wrapper of wrappers) wrapper.unmount()
  wrappers = []
  vi.useRealTimers()
  document.body.innerHTML = ''
})

async function openModal(task?: EditableTask) {
  const wrapper = track(
    mount(TaskModal, {
      props: { isOpen: true, task: task ?? null, availableMacros: MACROS },
      global,
      attachTo: document.body,
    }),
  )
  await flushPromises()
  return wrapper
}

const $ = <T extends Element = HTMLElement>(selector: string) => document.body.querySelector<T>(selector) as T
const $$ = (selector: string) => [...document.body.querySelectorAll<HTMLElement>(selector)]

async function typeInto(selector: string, value: string) {
  const input = $<HTMLInputElement>(selector)
  input.value = value
  input.dispatchEvent(new Event('input'))
  await flushPromises()
}

async function select(selector: string, value: string) {
  const element = $<HTMLSelectElement>(selector)
  element.value = value
  element.dispatchEvent(new Event('change'))
  await flushPromises()
}

async function click(selector: string) {
  $(selector).click()
  await flushPromises()
}

async function submit(wrapper: VueWrapper): Promise<TaskModalResult | undefined> {
  await click('[data-submit]')
  const saves = wrapper.emitted('save') as TaskModalResult[][] | undefined
  return saves?.[saves.length - 1]?.[0]
}

describe('TaskModal', () => {
  it('creates an absolute task starting today five minutes from the opening, without repetition', async () => {
    const wrapper = await openModal()
    expect($('[data-submit]').textContent).toBe('Créer')
    await typeInto('input[name="name"]', '  Morning report  ')
    await select('select[name="macro"]', MACROS[0].filePath)
    expect(await submit(wrapper)).toEqual({
      name: 'Morning report',
      macroFilePath: MACROS[0].filePath,
      macroName: 'Report',
      taskType: 'absolute',
      absoluteSchedule: {
        time: '14:07',
        startDate: '2026-06-10',
        repeat: false,
        repeatValue: 1,
        repeatUnit: 'minutes',
        repeatCount: 1,
      },
    })
  })

  it.each([
    ['a name of blanks', '   ', MACROS[0].filePath],
    ['no macro', 'Report', ''],
  ])('does nothing with %s', async (_label, name, macro) => {
    const wrapper = await openModal()
    await typeInto('input[name="name"]', name)
    if (macro) await select('select[name="macro"]', macro)
    expect(await submit(wrapper)).toBeUndefined()
    expect(wrapper.emitted('close')).toBeUndefined()
  })

  const stored = (over: Partial<EditableTask> = {}): EditableTask => ({
    id: 'a1b2c3d4-1111-4222-8333-444455556666',
    name: 'Nightly',
    macroFilePath: MACROS[1].filePath,
    macroName: 'Backup',
    taskType: 'absolute',
    isActive: true,
    absoluteSchedule: {
      time: '23:15',
      startDate: '2026-06-01',
      repeat: true,
      repeatValue: 1,
      repeatUnit: 'days',
      repeatInterval: 86400,
      repeatCount: 0,
    },
    ...over,
  })

  it('edits a task: its fields fill the form and come back unchanged', async () => {
    const task = stored()
    const wrapper = await openModal(task)
    expect($('[data-submit]').textContent).toBe('Sauvegarder')
    expect($<HTMLInputElement>('input[name="name"]').value).toBe('Nightly')
    expect($<HTMLSelectElement>('select[name="macro"]').value).toBe(MACROS[1].filePath)
    expect($('[data-time-field]').textContent).toBe('23:15')
    expect($('[data-date-field]').textContent).toBe('1 juin 2026')
    expect($$('[data-entry]')).toHaveLength(1)
    const result = await submit(wrapper)
    expect(result).toEqual({
      name: 'Nightly',
      macroFilePath: MACROS[1].filePath,
      macroName: 'Backup',
      taskType: 'absolute',
      absoluteSchedule: task.absoluteSchedule,
    })
    // The dialog works on a copy.
    await typeInto('input[name="name"]', 'Changed')
    expect(task.name).toBe('Nightly')
  })

  it('refills the form at every opening, so an abandoned edit leaves nothing', async () => {
    const wrapper = await openModal(stored())
    await typeInto('input[name="name"]', 'Abandoned')
    await wrapper.setProps({ isOpen: false })
    await wrapper.setProps({ isOpen: true })
    await flushPromises()
    expect($<HTMLInputElement>('input[name="name"]').value).toBe('Nightly')
  })

  it.each(['2026-02-30', '2026-13-01', '2026-6-1', 'tomorrow'])(
    'refuses the start date %s that does not exist',
    async (startDate) => {
      const task = stored({ absoluteSchedule: { ...stored().absoluteSchedule!, startDate } })
      const wrapper = await openModal(task)
      expect($('[data-date-field]').textContent).toBe('Sélectionner une date')
      expect(await submit(wrapper)).toBeUndefined()
    },
  )

  it.each(['25:00', '10:75', '10'])('refuses the time of day %s', async (time) => {
    const task = stored({ absoluteSchedule: { ...stored().absoluteSchedule!, time } })
    const wrapper = await openModal(task)
    expect($('[data-time-field]').textContent).toBe("Sélectionner l'heure")
    expect(await submit(wrapper)).toBeUndefined()
  })

  it.each([
    ['an absolute repeat count', stored({ absoluteSchedule: { ...stored().absoluteSchedule!, repeatCount: -2 } })],
    [
      'a relative repeat count',
      stored({
        taskType: 'relative',
        relativeSchedule: { delay: 30, repeat: true, repeatInterval: 60, repeatCount: -1 },
      }),
    ],
    ['a delay', stored({ taskType: 'relative', relativeSchedule: { delay: -30, repeat: false } })],
  ])('refuses a negative %s', async (_label, task) => {
    const wrapper = await openModal(task)
    expect(await submit(wrapper)).toBeUndefined()
  })

  it('refuses a negative count typed into the repetition', async () => {
    const wrapper = await openModal(stored())
    await typeInto('[data-count]', '-3')
    expect(await submit(wrapper)).toBeUndefined()
    await typeInto('[data-count]', '3')
    expect((await submit(wrapper))?.absoluteSchedule?.repeatCount).toBe(3)
  })

  it('closes on cancel, the corner button, the backdrop and Escape (taken before the page)', async () => {
    const wrapper = await openModal()
    await click('[data-cancel]')
    await click('[data-close]')
    $('.modal-backdrop').click()
    const pageHandler = vi.fn()
    window.addEventListener('keydown', pageHandler)
    const escape = new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true })
    document.body.dispatchEvent(escape)
    window.removeEventListener('keydown', pageHandler)
    expect(wrapper.emitted('close')).toHaveLength(4)
    expect(escape.defaultPrevented).toBe(true)
    expect(pageHandler).not.toHaveBeenCalled()
    // Still open: the task list closes it.
    expect($('[data-submit]')).not.toBeNull()
  })

  it('ignores Escape while closed', async () => {
    const wrapper = track(
      mount(TaskModal, { props: { isOpen: false, availableMacros: MACROS }, global, attachTo: document.body }),
    )
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
    expect(wrapper.emitted('close')).toBeUndefined()
    expect($('[data-submit]')).toBeNull()
  })

  async function relativeTask(task?: EditableTask) {
    const wrapper = await openModal(task)
    if (!task) {
      await typeInto('input[name="name"]', 'Soon')
      await select('select[name="macro"]', MACROS[0].filePath)
      await click('[data-type="relative"]')
    }
    return wrapper
  }

  it('saves the default delay of 30 s, and 1,800 s once minutes are chosen', async () => {
    const wrapper = await relativeTask()
    expect($<HTMLInputElement>('[data-delay]').value).toBe('30')
    const first = await submit(wrapper)
    expect(first?.relativeSchedule).toEqual({ delay: 30, repeat: false, repeatInterval: 60, repeatCount: 1 })
    expect(first?.absoluteSchedule).toBeUndefined()
    await select('[data-delay-unit]', 'minutes')
    expect((await submit(wrapper))?.relativeSchedule?.delay).toBe(1800)
  })

  it('keeps a stored delay of 90 s, shown as 1 minute, until the number or unit changes', async () => {
    const task = stored({ taskType: 'relative', relativeSchedule: { delay: 90, repeat: false } })
    const wrapper = await relativeTask(task)
    expect($<HTMLInputElement>('[data-delay]').value).toBe('1')
    expect($<HTMLSelectElement>('[data-delay-unit]').value).toBe('minutes')
    expect((await submit(wrapper))?.relativeSchedule?.delay).toBe(90)
    await select('[data-delay-unit]', 'seconds')
    expect((await submit(wrapper))?.relativeSchedule?.delay).toBe(1)
  })

  it('stores 0 for an emptied delay while the field shows 30 seconds', async () => {
    const wrapper = await relativeTask()
    await typeInto('[data-delay]', '')
    $('[data-delay]').dispatchEvent(new FocusEvent('blur'))
    expect($<HTMLInputElement>('[data-delay]').value).toBe('30')
    expect($<HTMLSelectElement>('[data-delay-unit]').value).toBe('seconds')
    expect((await submit(wrapper))?.relativeSchedule?.delay).toBe(0)
  })

  it('keeps both schedules while switching type and sends only the chosen one', async () => {
    const wrapper = await relativeTask()
    await select('[data-delay-unit]', 'minutes')
    await click('[data-type="absolute"]')
    await click('[data-type="relative"]')
    expect($<HTMLSelectElement>('[data-delay-unit]').value).toBe('minutes')
    await click('[data-type="absolute"]')
    const result = await submit(wrapper)
    expect(result?.relativeSchedule).toBeUndefined()
    expect(result?.absoluteSchedule?.startDate).toBe('2026-06-10')
  })

  it('adds a first repetition of every minute to a relative task', async () => {
    const wrapper = await relativeTask()
    await click('[data-add-first]')
    expect((await submit(wrapper))?.relativeSchedule).toMatchObject({
      repeat: true,
      repeatInterval: 60,
      repeatCount: 1,
    })
    await click('[data-remove]')
    const off = (await submit(wrapper))?.relativeSchedule
    expect(off).toMatchObject({ repeat: false, repeatCount: 1 })
    expect(off).not.toHaveProperty('repeatInterval')
  })

  it('saves an absolute repetition of 1 hour and 30 minutes as 5,400 s, 1 hours', async () => {
    const wrapper = await openModal(stored({ absoluteSchedule: { ...stored().absoluteSchedule!, repeat: false } }))
    await click('[data-add-first]')
    await select('[data-entry] select', 'hours')
    await click('[data-add]')
    const second = $$('[data-entry]')[1]
    expect(second.querySelector<HTMLSelectElement>('select')!.value).toBe('minutes')
    const value = second.querySelector<HTMLInputElement>('[data-value]')!
    value.value = '30'
    value.dispatchEvent(new Event('input'))
    await flushPromises()
    expect((await submit(wrapper))?.absoluteSchedule).toMatchObject({
      repeat: true,
      repeatInterval: 5400,
      repeatValue: 1,
      repeatUnit: 'hours',
      repeatCount: 1,
    })
  })
})

describe('useRepetitionUnits', () => {
  const units = useRepetitionUnits()
  const entry = (unit: string, value = 1): RepetitionEntry => ({ id: unit, value, unit })

  it.each([
    [[], 0, ['days', 'hours', 'minutes', 'seconds']],
    [[entry('hours')], 1, ['minutes', 'seconds']],
    [[entry('days'), entry('minutes')], 2, ['seconds']],
    [[entry('seconds')], 1, []],
    [[entry('weeks')], 1, ['seconds']],
  ])('units after %j at %i', (entries, index, expected) => {
    expect(units.getAvailableUnits(entries, index)).toEqual(expected)
  })

  it('allows another entry until one is in seconds, and proposes the next smaller unit', () => {
    expect(units.canAddMoreRepetitions([])).toBe(true)
    expect(units.canAddMoreRepetitions([entry('hours')])).toBe(true)
    expect(units.canAddMoreRepetitions([entry('hours'), entry('seconds')])).toBe(false)
    expect(units.createRepetition([])).toMatchObject({ count: 1, value: 1, unit: 'minutes' })
    expect(units.createRepetition([entry('hours')])).toMatchObject({ value: 1, unit: 'minutes' })
    expect(units.createRepetition([entry('hours')]).count).toBeUndefined()
  })

  it.each([
    [0, [[1, 'minutes']]],
    [-5, [[1, 'minutes']]],
    [45 * 86400, [[45, 'days']]],
    [
      93784,
      [
        [1, 'days'],
        [2, 'hours'],
        [3, 'minutes'],
        [4, 'seconds'],
      ],
    ],
    [
      5400,
      [
        [1, 'hours'],
        [30, 'minutes'],
      ],
    ],
  ])('decomposes %i s', (seconds, parts) => {
    const entries = units.decomposeInterval(seconds)
    expect(entries.map((e) => [e.value, e.unit])).toEqual(parts)
    expect(units.calculateTotalSeconds(entries)).toBe(Math.max(60, seconds))
    expect(new Set(entries.map((e) => e.id)).size).toBe(entries.length)
  })

  it.each([
    [90, { value: 1, unit: 'minutes' }],
    [5400, { value: 1, unit: 'hours' }],
    [86400 * 2 + 5, { value: 2, unit: 'days' }],
    [45, { value: 45, unit: 'seconds' }],
  ])('largest unit of %i s', (seconds, expected) => {
    expect(secondsToLargestUnit(seconds)).toEqual(expected)
  })
})

describe('RepetitionManager', () => {
  async function manager(value: RepetitionValue) {
    const wrapper = track(mount(RepetitionManager, { props: { modelValue: value }, global, attachTo: document.body }))
    await flushPromises()
    return wrapper
  }
  const last = (wrapper: VueWrapper) => {
    const reports = wrapper.emitted('update:modelValue') as RepetitionValue[][]
    return reports[reports.length - 1][0]
  }
  const unitOf = (i: number) => $$('[data-entry]')[i].querySelector<HTMLSelectElement>('select')!

  it('reads 5,400 s three times as "3 fois toutes les 1 Heures et 30 Minutes"', async () => {
    await manager({ repeat: true, repeatInterval: 5400, repeatCount: 3 })
    const sentence = $$('[data-entry]')
      .map((line) =>
        [...line.querySelectorAll('span, input, select')]
          .map((el) =>
            el instanceof HTMLInputElement
              ? el.value
              : el instanceof HTMLSelectElement
                ? el.selectedOptions[0].textContent
                : el.textContent,
          )
          .join(' '),
      )
      .join(' ')
    expect(sentence).toBe('3 fois toutes les 1 Heures et 30 Minutes')
  })

  it('drops the later entries when the first unit gets smaller, keeps them when it gets larger', async () => {
    const wrapper = await manager({ repeat: true, repeatInterval: 2 * 3600 + 15 * 60, repeatCount: 2 })
    unitOf(0).value = 'days'
    unitOf(0).dispatchEvent(new Event('change'))
    await flushPromises()
    expect($$('[data-entry]')).toHaveLength(2)
    expect(last(wrapper)).toEqual({ repeat: true, repeatInterval: 2 * 86400 + 15 * 60, repeatCount: 2 })
    unitOf(0).value = 'minutes'
    unitOf(0).dispatchEvent(new Event('change'))
    await flushPromises()
    expect($$('[data-entry]')).toHaveLength(1)
    expect(last(wrapper)).toEqual({ repeat: true, repeatInterval: 120, repeatCount: 2 })
  })

  it('ignores a unit not allowed at the entry position', async () => {
    const wrapper = await manager({ repeat: true, repeatInterval: 3600 + 60, repeatCount: 1 })
    const select = unitOf(1)
    const option = document.createElement('option')
    option.value = 'days'
    select.appendChild(option)
    select.value = 'days'
    select.dispatchEvent(new Event('change'))
    await flushPromises()
    expect(wrapper.emitted('update:modelValue')).toBeUndefined()
  })

  it('gives the count 1 to the remaining entry when the first is removed', async () => {
    const wrapper = await manager({ repeat: true, repeatInterval: 3600 + 60, repeatCount: 4 })
    $$('[data-remove]')[0].click()
    await flushPromises()
    expect(last(wrapper)).toEqual({ repeat: true, repeatInterval: 60, repeatCount: 1 })
    expect($<HTMLInputElement>('[data-count]').value).toBe('1')
  })

  it('offers no further entry after one in seconds, and reports once per change', async () => {
    const wrapper = await manager({ repeat: true, repeatInterval: 65, repeatCount: 1 })
    expect($('[data-add]')).toBeNull()
    $$('[data-remove]')[1].click()
    $$('[data-remove]')[0].click()
    await flushPromises()
    expect(wrapper.emitted('update:modelValue')).toHaveLength(1)
    expect(last(wrapper)).toEqual({ repeat: false })
  })

  it('takes a new value from outside, but keeps its own entries when its report comes back', async () => {
    const wrapper = await manager({ repeat: false })
    expect($$('[data-entry]')).toHaveLength(0)
    await wrapper.setProps({ modelValue: { repeat: true, repeatInterval: 45 * 86400, repeatCount: 2 } })
    expect($$('[data-entry]')).toHaveLength(1)
    expect(unitOf(0).value).toBe('days')
    const value = $<HTMLInputElement>('[data-value]')
    value.value = '0'
    value.dispatchEvent(new Event('input'))
    await flushPromises()
    await nextTick()
    unitOf(0).value = 'minutes'
    unitOf(0).dispatchEvent(new Event('change'))
    await flushPromises()
    const value2 = $<HTMLInputElement>('[data-value]')
    value2.value = '60'
    value2.dispatchEvent(new Event('input'))
    await flushPromises()
    await wrapper.setProps({ modelValue: last(wrapper) })
    expect(last(wrapper)).toEqual({ repeat: true, repeatInterval: 3600, repeatCount: 2 })
    expect(unitOf(0).value).toBe('minutes')
    expect($<HTMLInputElement>('[data-value]').value).toBe('60')
  })
})

describe('inputs', () => {
  const wheel = (el: Element, deltaY: number) => el.dispatchEvent(new WheelEvent('wheel', { deltaY, cancelable: true }))

  it('NumberInput reports typed numbers as they are and holds wheel steps within min and max', async () => {
    const wrapper = track(mount(NumberInput, { props: { modelValue: 5, max: 6 }, global }))
    const input = wrapper.find('input').element
    for (const typed of ['12', '', 'abc', '-4']) {
      input.value = typed
      input.dispatchEvent(new Event('input'))
    }
    wheel(input, -100)
    await wrapper.setProps({ modelValue: 6 })
    wheel(input, -100)
    await wrapper.setProps({ modelValue: 1 })
    wheel(input, 100)
    expect(wrapper.emitted('update:modelValue')!.map((e) => e[0])).toEqual([12, 0, 0, -4, 6, 6, 1])
  })

  it('TimeUnitSelect lists the allowed units and steps through them with the wheel', async () => {
    const wrapper = track(mount(TimeUnitSelect, { props: { modelValue: 'minutes', includeDays: false }, global }))
    const select = wrapper.find('select').element
    expect([...select.options].map((o) => o.value)).toEqual(['seconds', 'minutes', 'hours'])
    expect(select.getAttribute('aria-label')).toBe('Unité de temps')
    wheel(select, 100)
    await wrapper.setProps({ modelValue: 'hours' })
    wheel(select, 100)
    await wrapper.setProps({ modelValue: 'days' })
    wheel(select, -100)
    expect(wrapper.emitted('update:modelValue')!.map((e) => e[0])).toEqual(['hours'])
  })

  it.each([
    [0, 100, 6],
    [0, 50, 18],
    [0, 30, null],
    [0, -100, 0],
    [100, 0, 3],
    [-80, 0, 9],
    [0, -60, 12],
  ])('the hour dial at offset (%i, %i) picks %s', (dx, dy, hour) => {
    expect(hourAt(dx, dy)).toBe(hour)
  })

  it.each([
    [0, -90, 0],
    [90, 0, 15],
    [0, 90, 30],
    [0, 20, null],
  ])('the minute dial at offset (%i, %i) picks %s', (dx, dy, minute) => {
    expect(minuteAt(dx, dy)).toBe(minute)
  })

  it('TimePicker: hour then minute on the dial, and the wheel wraps around midnight', async () => {
    const wrapper = track(mount(TimePicker, { props: { modelValue: '00:00' }, global, attachTo: document.body }))
    const field = wrapper.find('[data-time-field]')
    wheel(field.element, 100)
    expect(wrapper.emitted('update:modelValue')!.at(-1)).toEqual(['23:59'])
    await wrapper.setProps({ modelValue: '23:59' })
    wheel(field.element, -100)
    expect(wrapper.emitted('update:modelValue')!.at(-1)).toEqual(['00:00'])
    await wrapper.setProps({ modelValue: '08:00' })
    await field.trigger('click')
    const face = wrapper.find('[data-face]')
    // The face sits at the origin in jsdom: its centre is (120, 120).
    await face.trigger('mousedown', { clientX: 120, clientY: 170 })
    await face.trigger('mouseup', { clientX: 120, clientY: 170 })
    expect(wrapper.text()).toContain('Sélectionner les minutes')
    await face.trigger('mousedown', { clientX: 210, clientY: 120 })
    await face.trigger('mousemove', { clientX: 120, clientY: 210 })
    await face.trigger('mouseup', { clientX: 120, clientY: 210 })
    expect(wrapper.emitted('update:modelValue')!.at(-1)).toEqual(['18:30'])
    expect(wrapper.find('[data-dial]').exists()).toBe(false)
  })

  it('TimePicker without a value reports the time five minutes ahead at once', () => {
    const wrapper = track(mount(TimePicker, { props: { modelValue: '' }, global }))
    expect(wrapper.emitted('update:modelValue')).toEqual([['14:07']])
  })

  it('DatePicker: the wheel on the first of a month gives the last day of the previous one', async () => {
    const wrapper = track(mount(DatePicker, { props: { modelValue: '2026-03-01' }, global, attachTo: document.body }))
    wheel(wrapper.find('[data-date-field]').element, 100)
    await nextTick()
    expect(wrapper.emitted('update:modelValue')).toEqual([['2026-02-28']])
    expect(wrapper.find('[data-date-field]').text()).toBe('28 février 2026')
  })

  it('DatePicker: a calendar of whole weeks, Monday first, that reports the chosen day', async () => {
    const wrapper = track(mount(DatePicker, { props: { modelValue: '2026-06-10' }, global, attachTo: document.body }))
    await wrapper.find('[data-date-field]').trigger('click')
    expect(wrapper.find('[data-month]').text()).toBe('juin 2026')
    const grid = wrapper.find('.grid')
    // June 2026 starts on a Monday and has 30 days: five rows, no leading blank.
    expect(grid.findAll('.blank')).toHaveLength(5)
    expect(grid.find('.day').text()).toBe('1')
    expect(grid.find('.today').attributes('data-day')).toBe('2026-06-10')
    await wrapper.find('[data-next-month]').trigger('click')
    expect(wrapper.find('[data-month]').text()).toBe('juillet 2026')
    // July 2026 starts on a Wednesday.
    expect(
      wrapper
        .findAll('.grid > *')
        .slice(7, 9)
        .every((cell) => cell.classes('blank')),
    ).toBe(true)
    await wrapper.find('[data-day="2026-07-14"]').trigger('click')
    expect(wrapper.emitted('update:modelValue')).toEqual([['2026-07-14']])
    expect(wrapper.find('[data-calendar]').exists()).toBe(false)
  })

  it('DatePicker: a click outside closes the calendar once the listener is in place', async () => {
    const wrapper = track(mount(DatePicker, { props: { modelValue: '2026-06-10' }, global, attachTo: document.body }))
    vi.advanceTimersByTime(100)
    await wrapper.find('[data-date-field]').trigger('click')
    expect(wrapper.find('[data-calendar]').exists()).toBe(true)
    document.body.click()
    await nextTick()
    expect(wrapper.find('[data-calendar]').exists()).toBe(false)
  })

  it('TimePicker: a click on the dial keeps it open, a click outside closes it, not before the listener is in place', async () => {
    const wrapper = track(mount(TimePicker, { props: { modelValue: '08:00' }, global, attachTo: document.body }))
    await wrapper.find('[data-time-field]').trigger('click')
    document.body.click()
    await nextTick()
    expect(wrapper.find('[data-dial]').exists()).toBe(true)
    vi.advanceTimersByTime(100)
    $('[data-dial] .dial-heading').click()
    await nextTick()
    expect(wrapper.find('[data-dial]').exists()).toBe(true)
    document.body.click()
    await nextTick()
    expect(wrapper.find('[data-dial]').exists()).toBe(false)
  })

  it('DatePicker: shortly after local midnight the default is the new local day', () => {
    // 00:20 in Paris is still the previous day in UTC.
    vi.setSystemTime(new Date(2026, 5, 11, 0, 20))
    const wrapper = track(mount(DatePicker, { props: { modelValue: '' }, global }))
    expect(wrapper.emitted('update:modelValue')).toEqual([['2026-06-11']])
  })

  it.each([
    ['2026-02-28', true],
    ['2026-02-29', false],
    ['2028-02-29', true],
    ['2026-04-31', false],
    ['2026-00-10', false],
  ])('the day %s exists: %s', (text, exists) => {
    expect(parseLocalDate(text) !== null).toBe(exists)
  })
})
