import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { autoUnmount } from '@/testing/autoUnmount'
import { i18n } from '@/i18n'
import { installFakeShell, type FakeShell } from '@/shell/fake'
import ParameterInput from './ParameterInput.vue'
import PositionSection from './PositionSection.vue'
import DelaySection from './DelaySection.vue'
import ScreenSchematic from './ScreenSchematic.vue'
import SoundSelector from './SoundSelector.vue'
import VariableComparisonFields from './VariableComparisonFields.vue'
import { areaText, makeAreaRecord, schematicScale } from './areaRecord'
import { listPlacement } from './sounds'
import { fullDateTime } from '@/services/time'

const global = { plugins: [i18n] }
let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installFakeShell()
})
afterEach(() => {
  shell.uninstall()
  document.body.innerHTML = ''
})
// Registered last so that it runs first: editors leave while the shell is still there.
autoUnmount()

function type(input: Element, text: string): void {
  const field = input as HTMLInputElement
  field.value = text
  field.dispatchEvent(new Event('change'))
}

function wheel(input: Element, deltaY: number): void {
  input.dispatchEvent(new WheelEvent('wheel', { deltaY, bubbles: true, cancelable: true }))
}

const ONE_SCREEN = {
  displays: [{ id: 0, x: 0, y: 0, width: 1920, height: 1080, is_primary: true, scale_factor: 1 }],
  total_bounds: { x: 0, y: 0, width: 1920, height: 1080 },
}

describe('ParameterInput', () => {
  it.each([
    ['0', 100, 1, 100],
    ['0', 0, 0, 0],
    ['abc', 50, 1, 50],
    ['', 10, 1, 10],
    ['-20', 100, 1, 1],
    ['42.9', 100, 1, 42],
    ['250', 100, 1, 250],
  ])('typing "%s" (default %i, minimum %i) stores %i and shows it', async (text, defaultValue, minValue, stored) => {
    const wrapper = mount(ParameterInput, { global, props: { modelValue: 7, defaultValue, minValue } })
    const field = wrapper.get('input')
    type(field.element, text)
    expect(wrapper.emitted('update:modelValue')).toEqual([[stored]])
    expect((field.element as HTMLInputElement).value).toBe(String(stored))
  })

  it('steps by 10 with the wheel without going below its minimum, on both fields of a range', () => {
    const wrapper = mount(ParameterInput, {
      global,
      props: { type: 'range', modelValue: 5, secondaryValue: 40, minValue: 1 },
    })
    const [low, high] = wrapper.findAll('input')
    wheel(low.element, -100)
    wheel(low.element, 100)
    wheel(high.element, 100)
    expect(wrapper.emitted('update:modelValue')).toEqual([[15], [1]])
    expect(wrapper.emitted('update:secondaryValue')).toEqual([[30]])
  })
})

describe('PositionSection', () => {
  it.each([
    ['absolute', 0],
    ['relative', -5],
  ] as const)('in %s mode the wheel down over X at 5 stores %i', (mode, x) => {
    const wrapper = mount(PositionSection, { global, props: { mode, parameters: { x: 5, y: 9 } } })
    wheel(wrapper.get('.position-x').element, 100)
    expect(wrapper.emitted('update-parameters')).toEqual([[{ x, y: 9 }]])
  })

  it('stores typed coordinates with both axes, a text that is not a number as 0 and no lower bound', () => {
    const wrapper = mount(PositionSection, { global, props: { parameters: { x: 3, y: 4 } } })
    type(wrapper.get('.position-x').element, '-40')
    type(wrapper.get('.position-y').element, 'nope')
    expect(wrapper.emitted('update-parameters')).toEqual([[{ x: -40, y: 4 }], [{ x: 3, y: 0 }]])
  })

  it.each([
    // bound typed, current parameters, keys written
    [
      'min X above max',
      0,
      '30',
      { randomOffsetMinX: 0, randomOffsetMaxX: 10 },
      { randomOffsetMinX: 30, randomOffsetMaxX: 30 },
    ],
    [
      'max X below min',
      1,
      '5',
      { randomOffsetMinX: 20, randomOffsetMaxX: 40 },
      { randomOffsetMinX: 5, randomOffsetMaxX: 5 },
    ],
    ['min Y below max', 2, '3', { randomOffsetMaxY: 8 }, { randomOffsetMinY: 3, randomOffsetMaxY: 8 }],
    ['max Y with an absent min', 3, '12', {}, { randomOffsetMinY: 0, randomOffsetMaxY: 12 }],
  ])('keeps the offset bounds ordered: %s', (_name, fieldIndex, text, offsets, written) => {
    const wrapper = mount(PositionSection, {
      global,
      props: { parameters: { x: 0, y: 0, enableRandomOffset: true, ...offsets } },
    })
    const fields = wrapper.findAll('.offset-rows input')
    type(fields[fieldIndex].element, text)
    expect(wrapper.emitted('update-parameters')).toEqual([[written]])
  })

  it('toggles the random offset and shows its bounds only when on', async () => {
    const wrapper = mount(PositionSection, { global, props: { parameters: { x: 0, y: 0 } } })
    expect(wrapper.find('.offset-rows').exists()).toBe(false)
    await wrapper.get('.offset-chip').trigger('click')
    expect(wrapper.emitted('update-parameter')).toEqual([['enableRandomOffset', true]])
    await wrapper.setProps({ parameters: { x: 0, y: 0, enableRandomOffset: true } })
    expect(wrapper.findAll('.offset-rows input')).toHaveLength(4)
  })

  it('fills the picked point, ignores clicks while the picker is open, and keeps the position on a cancel', async () => {
    let answer: (value: unknown) => void = () => {}
    shell.handle('capture_point_with_selection', () => new Promise((resolve) => (answer = resolve)))
    const wrapper = mount(PositionSection, { global, props: { parameters: { x: 1, y: 2 } } })
    const button = wrapper.get('.pick-button')
    await button.trigger('click')
    await button.trigger('click')
    await flushPromises()
    expect(shell.callsOf('capture_point_with_selection')).toHaveLength(1)
    expect(button.classes()).toContain('picking')
    answer({ x: 640, y: 360 })
    await flushPromises()
    expect(wrapper.emitted('update-parameters')).toEqual([[{ x: 640, y: 360 }]])

    shell.handle('capture_point_with_selection', () => Promise.reject('Selection cancelled'))
    await button.trigger('click')
    await flushPromises()
    expect(wrapper.emitted('update-parameters')).toHaveLength(1)
    expect(button.classes()).not.toContain('picking')
  })

  it('offers the pick button in absolute mode only, unless told otherwise', () => {
    const absolute = mount(PositionSection, { global, props: { mode: 'absolute' } })
    const relative = mount(PositionSection, { global, props: { mode: 'relative' } })
    const forced = mount(PositionSection, { global, props: { mode: 'relative', enableF1Capture: true } })
    expect([absolute, relative, forced].map((w) => w.find('.pick-button').exists())).toEqual([true, false, true])
  })
})

describe('DelaySection', () => {
  it.each([
    ['random', { fixedDelay: undefined, minDelay: 10, maxDelay: 100, delayType: 'random' }],
    ['fixed', { fixedDelay: 100, minDelay: undefined, maxDelay: undefined, delayType: 'fixed' }],
  ])('choosing %s writes its defaults and removes the other kind in one change', async (kind, written) => {
    const wrapper = mount(DelaySection, { global, props: { delayType: 'fixed', fixedDelay: 250, minDelay: 5 } })
    await wrapper.get(`[data-value="${kind}"]`).trigger('click')
    expect(wrapper.emitted('update-parameters')).toEqual([[written]])
  })

  it('shows nothing but the choice until a kind is chosen, then the fields with their defaults', async () => {
    const wrapper = mount(DelaySection, { global, props: {} })
    expect(wrapper.findAll('input')).toHaveLength(0)
    await wrapper.setProps({ delayType: 'random' })
    expect(wrapper.findAll('input').map((i) => (i.element as HTMLInputElement).value)).toEqual(['10', '100'])
    type(wrapper.findAll('input')[1].element, '0')
    expect(wrapper.emitted('update-parameter')).toEqual([['maxDelay', 10]])
  })
})

describe('ScreenSchematic', () => {
  it.each([
    [
      'two saved monitors against one',
      [...ONE_SCREEN.displays, { id: 1, x: 1920, y: 0, width: 1280, height: 1024, is_primary: false }],
      true,
    ],
    ['a monitor moved by 8 pixels', [{ ...ONE_SCREEN.displays[0], x: 8 }], false],
    ['a monitor moved by 11 pixels', [{ ...ONE_SCREEN.displays[0], y: 11 }], true],
    ['another primary monitor', [{ ...ONE_SCREEN.displays[0], is_primary: false }], true],
  ])('warns of another screen arrangement for %s: %s', async (_name, savedDisplays, warned) => {
    shell.handle('get_screen_configuration', () => ONE_SCREEN)
    const record = makeAreaRecord(
      { x: 10, y: 20, width: 300, height: 200 },
      { displays: savedDisplays, total_bounds: { x: 0, y: 0, width: 3200, height: 1080 } },
      1_700_000_000_000,
    )
    const wrapper = mount(ScreenSchematic, { global, props: { captureArea: record } })
    await flushPromises()
    expect(wrapper.text().includes("Configuration d'écrans différente")).toBe(warned)
  })

  it('labels the monitors and waits for the configuration before drawing a bare rectangle', async () => {
    let answer: (value: unknown) => void = () => {}
    shell.handle('get_screen_configuration', () => new Promise((resolve) => (answer = resolve)))
    const wrapper = mount(ScreenSchematic, { global, props: { captureArea: { x: 0, y: 0, width: 10, height: 10 } } })
    await flushPromises()
    expect(wrapper.text()).toContain('Analyse des écrans...')
    answer({
      displays: [...ONE_SCREEN.displays, { id: 1, x: 1920, y: 0, width: 1280, height: 1024, is_primary: false }],
      total_bounds: { x: 0, y: 0, width: 3200, height: 1080 },
    })
    await flushPromises()
    expect(wrapper.text()).not.toContain('Analyse des écrans...')
    expect(wrapper.text()).not.toContain('différente')
  })

  it('keeps its drawing when the configuration cannot be read', async () => {
    shell.handle('get_screen_configuration', () => Promise.reject({ category: 'unknown', message: 'no X' }))
    const wrapper = mount(ScreenSchematic, { global, props: { captureArea: null } })
    await flushPromises()
    expect(wrapper.text()).toContain('Analyse des écrans...')
  })

  it('scales to the smaller of the usable width and height ratios', () => {
    // Usable: max(400 - 16, 380) = 384 by max(200 - 16, 190) = 190.
    expect(schematicScale({ x: 0, y: 0, width: 1920, height: 1080 }, 400, 200)).toBeCloseTo(190 / 1080)
    expect(schematicScale({ x: 0, y: 0, width: 3840, height: 1080 }, 400, 200)).toBeCloseTo(384 / 3840)
  })
})

describe('area text', () => {
  it('gives the size and corner of a bare rectangle and adds when a record was saved', () => {
    expect(areaText({ x: 10, y: 20, width: 300, height: 200 })).toBe('300×200px (10, 20)')
    const stamp = 1_700_000_000_000
    const record = makeAreaRecord({ x: 10, y: 20, width: 300, height: 200 }, ONE_SCREEN, stamp)
    expect(areaText(record)).toBe(`300×200px (10, 20) - Enregistré le ${fullDateTime(stamp)}`)
    expect(areaText(null)).toBe('')
  })
})

describe('SoundSelector', () => {
  it('shows a value it does not know as the first sound, and offers no preview for silence', () => {
    const wrapper = mount(SoundSelector, { global, props: { selectedSound: 'bell' }, attachTo: document.body })
    expect(wrapper.get('.sound-name').text()).toBe('Silencieux')
    expect(wrapper.find('.preview-button').exists()).toBe(false)
  })

  it('lists the thirteen sounds in order and emits the chosen one as name and path', async () => {
    const wrapper = mount(SoundSelector, { global, props: { selectedSound: 'default' }, attachTo: document.body })
    await wrapper.get('.sound-button').trigger('click')
    const options = [...document.body.querySelectorAll<HTMLElement>('.sound-option')]
    expect(options.map((o) => o.dataset.sound)).toEqual([
      'silent',
      'default',
      'message',
      'reminder',
      'sms',
      'alarm',
      'alarm2',
      'alarm3',
      'alarm4',
      'alarm5',
      'call',
      'call2',
      'call3',
    ])
    options[6].click()
    await flushPromises()
    expect(wrapper.emitted('update')).toEqual([['alarm2', 'alarm2']])
    expect(document.body.querySelector('.sound-list')).toBeNull()
  })

  it('previews the chosen sound and writes a failure to the console only', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    shell.handle('preview_notification_sound', () => Promise.reject({ category: 'unknown', message: 'no sink' }))
    const wrapper = mount(SoundSelector, { global, props: { selectedSound: 'call3' } })
    await wrapper.get('.preview-button').trigger('click')
    await flushPromises()
    expect(shell.callsOf('preview_notification_sound')).toEqual([{ soundType: 'call3' }])
    expect(error).toHaveBeenCalledWith("Erreur lors de l'aperçu du son:", expect.anything())
    error.mockRestore()
  })

  it.each([
    [100, 140, 800, false, 256],
    [600, 640, 800, true, 256],
    [150, 190, 330, true, 150],
    [100, 190, 330, false, 140],
    [60, 700, 800, false, 120],
  ])(
    'a button from %i to %i in a %i-pixel window opens above: %s, %i pixels high',
    (top, bottom, height, above, size) => {
      expect(listPlacement(top, bottom, height)).toEqual({ above, height: size })
    },
  )
})

describe('VariableComparisonFields', () => {
  it('offers the global variables by name, with a note when there is none', async () => {
    shell.handle('get_all_global_variables', () => [
      { id: 'v1', name: 'compteur', value: '3', created_at: 0, updated_at: 0 },
    ])
    const wrapper = mount(VariableComparisonFields, { global, props: { scope: 'global' } })
    await flushPromises()
    const select = wrapper.get('.variable-select')
    expect(select.findAll('option').map((o) => o.text())).toEqual(['Choisir une variable', 'compteur'])
    await select.setValue('compteur')
    expect(wrapper.emitted('update:variableId')).toEqual([['compteur']])

    shell.handle('get_all_global_variables', () => [])
    const empty = mount(VariableComparisonFields, { global, props: { scope: 'global' } })
    await flushPromises()
    expect(empty.text()).toContain('Aucune variable globale. Ajoutez-en une dans Paramètres.')
  })

  it('emits the scope, a local name, the operator and the value', async () => {
    shell.handle('get_all_global_variables', () => [])
    const wrapper = mount(VariableComparisonFields, { global, props: { scope: 'local' } })
    await wrapper.get('[data-value="global"]').trigger('click')
    await wrapper.get('.variable-name').setValue('total')
    await wrapper.get('.operator-select').setValue('notContains')
    await wrapper.get('.compare-value').setValue('42')
    expect(wrapper.emitted('update:scope')).toEqual([['global']])
    expect(wrapper.emitted('update:variableId')).toEqual([['total']])
    expect(wrapper.emitted('update:operator')).toEqual([['notContains']])
    expect(wrapper.emitted('update:value')).toEqual([['42']])
  })
})
