import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import type { Component } from 'vue'
import { i18n } from '@/i18n'
import type { FakeShell } from '@/shell/fake'
import ApplicationSelector from '@/components/ApplicationSelector.vue'
import VariableComparisonFields from '@/editors/sections/VariableComparisonFields.vue'
import type { Parameters } from '@/editors/system/editorAction'
import { action, choose, flushAll, installEditorShell, mountEditor, named, typeNumber } from '@/editors/system/testing'
import ConditionIfEditor from './ConditionIfEditor.vue'
import ConditionLoopEditor from './ConditionLoopEditor.vue'
import ConditionWhileEditor from './ConditionWhileEditor.vue'
import ConditionPauseEditor from './ConditionPauseEditor.vue'
import ConditionStopEditor from './ConditionStopEditor.vue'
import CompareVariableEditor from './CompareVariableEditor.vue'
import CompareKeyPressedEditor from './CompareKeyPressedEditor.vue'
import CompareSystemEditor from './CompareSystemEditor.vue'
import CompareWindowAppEditor from './CompareWindowAppEditor.vue'
import CompareScreenDetectionEditor from './CompareScreenDetectionEditor.vue'
import VariableEditor from './VariableEditor.vue'
import { combinationOf } from './keyCombination'

let shell: FakeShell
beforeEach(() => {
  i18n.global.locale.value = 'fr'
  shell = installEditorShell({ get_running_processes: () => [], get_all_global_variables: () => [] })
})
afterEach(() => {
  shell.uninstall()
  document.body.innerHTML = ''
})

const editors: [string, Component, string][] = [
  ['ConditionIfEditor', ConditionIfEditor, 'if'],
  ['ConditionLoopEditor', ConditionLoopEditor, 'loop'],
  ['ConditionWhileEditor', ConditionWhileEditor, 'while'],
  ['ConditionPauseEditor', ConditionPauseEditor, 'wait'],
  ['ConditionStopEditor', ConditionStopEditor, 'stop'],
  ['CompareVariableEditor', CompareVariableEditor, 'compare_variable'],
  ['CompareKeyPressedEditor', CompareKeyPressedEditor, 'compare_key_pressed'],
  ['CompareSystemEditor', CompareSystemEditor, 'compare_system'],
  ['CompareWindowAppEditor', CompareWindowAppEditor, 'compare_window_app'],
  ['CompareScreenDetectionEditor', CompareScreenDetectionEditor, 'compare_screen_detection'],
]

describe('condition and comparison editors', () => {
  it.each(editors)('%s writes nothing when it opens', async (_name, editor, type) => {
    const mounted = await mountEditor(editor, action(type))
    expect(mounted.emitted).toHaveLength(0)
  })

  it.each(
    named<[Parameters, string[], Parameters]>([
      // editor, start, input, stored parameters
      [ConditionLoopEditor, {}, ['condition'], { mode: 'condition' }],
      [ConditionStopEditor, {}, ['failure'], { outcome: 'failure' }],
      [
        CompareWindowAppEditor,
        { mode: 'process', selectedApplication: { processName: 'gedit' }, processName: 'gedit' },
        ['exists'],
        { mode: 'exists', selectedApplication: { processName: 'gedit' }, processName: 'gedit' },
      ],
      [CompareSystemEditor, { mode: 'volume', value: 40 }, ['clipboard', 'volume'], { mode: 'volume', value: 40 }],
      [CompareSystemEditor, {}, ['battery', 'false'], { mode: 'battery', onAcPower: false }],
      [
        CompareSystemEditor,
        { mode: 'datetime', datetimeMode: 'weekday' },
        ['0', '6'],
        { mode: 'datetime', datetimeMode: 'weekday', days: [0, 6] },
      ],
      [
        CompareSystemEditor,
        { mode: 'datetime', datetimeMode: 'weekday' },
        ['6', '0'],
        { mode: 'datetime', datetimeMode: 'weekday', days: [6, 0] },
      ],
      [CompareScreenDetectionEditor, {}, ['image'], { mode: 'image' }],
    ]),
  )('%s from %j, choosing %j stores %j, no description', async (_name, start, clicks, stored, editor) => {
    const mounted = await mountEditor(editor as Component, action('x', start, { description: 'as it was' }))
    for (const value of clicks) await choose(mounted.wrapper, value)
    expect(mounted.parameters).toEqual(stored)
    expect(mounted.action.description).toBe('as it was')
  })

  it.each(
    named<[Parameters, string, string, Parameters, boolean]>([
      // editor, start, field selector, typed text, stored parameters, a number field
      [ConditionPauseEditor, {}, '.duration-field', '250', { duration: 250 }, true],
      [ConditionLoopEditor, {}, '.iterations-field', '5', { iterations: 5 }, true],
      [CompareKeyPressedEditor, {}, '.combination-field', 'alt+f4', { combination: 'alt+f4' }, false],
      [
        CompareWindowAppEditor,
        { mode: 'exists' },
        '.title-contains',
        'Terminal',
        { mode: 'exists', titleContains: 'Terminal' },
        false,
      ],
      [CompareSystemEditor, { mode: 'file' }, '.file-path', '/tmp/flag', { mode: 'file', path: '/tmp/flag' }, false],
      [
        CompareSystemEditor,
        { mode: 'clipboard', clipboardMode: 'contains' },
        '.clipboard-value',
        'abc',
        { mode: 'clipboard', clipboardMode: 'contains', value: 'abc' },
        false,
      ],
      [CompareSystemEditor, { mode: 'volume' }, '.compare-value', '150', { mode: 'volume', value: 100 }, true],
      [
        CompareScreenDetectionEditor,
        { mode: 'image' },
        '.confidence-field',
        '120',
        { mode: 'image', confidenceThreshold: 0.99 },
        true,
      ],
      [
        CompareScreenDetectionEditor,
        { mode: 'image' },
        '.confidence-field',
        '1',
        { mode: 'image', confidenceThreshold: 0.01 },
        true,
      ],
      [
        CompareScreenDetectionEditor,
        { mode: 'pixel' },
        '.expected-colour',
        '#ff8000',
        { mode: 'pixel', r: 255, g: 128, b: 0 },
        false,
      ],
    ]),
  )('%s from %j, typing in %s %j stores %j', async (_name, start, selector, typed, stored, numeric, editor) => {
    const mounted = await mountEditor(editor as Component, action('x', start))
    if (numeric) await typeNumber(mounted.wrapper, selector, typed)
    else {
      await mounted.wrapper.find(selector).setValue(typed)
      await flushAll()
    }
    expect(mounted.parameters).toEqual(stored)
    expect(mounted.emitted).toHaveLength(1)
  })

  it('shows the shared value in the clipboard text field', async () => {
    const mounted = await mountEditor(
      CompareSystemEditor,
      action('compare_system', { mode: 'clipboard', clipboardMode: 'contains', value: 40 }),
    )
    expect((mounted.wrapper.find('.clipboard-value').element as HTMLInputElement).value).toBe('40')
  })

  it('shows the stored colour as hexadecimal and rgb', async () => {
    const mounted = await mountEditor(
      CompareScreenDetectionEditor,
      action('compare_screen_detection', { mode: 'pixel', r: 255, g: 128, b: 0 }),
    )
    expect(mounted.wrapper.text()).toContain('#ff8000')
    expect(mounted.wrapper.text()).toContain('rgb(255, 128, 0)')
  })

  it('keeps only one image source, with its data as the template', async () => {
    const mounted = await mountEditor(
      CompareScreenDetectionEditor,
      action('compare_screen_detection', { mode: 'image' }),
    )
    const file = { type: 'file', name: 'ok.png', dataUrl: 'data:image/png;base64,AAAA' }
    mounted.wrapper.findComponent({ name: 'ImageSelector' }).vm.$emit('update', file)
    await flushAll()
    expect(mounted.parameters).toEqual({ mode: 'image', selectedImage: file, templateImageData: file.dataUrl })
    mounted.wrapper.findComponent({ name: 'ImageCaptureButton' }).vm.$emit('capture-start')
    await flushAll()
    const area = { x: 10, y: 20, width: 30, height: 40 }
    mounted.wrapper
      .findComponent({ name: 'ImageCaptureModal' })
      .vm.$emit('capture', { ...area, dataUrl: 'data:image/png;base64,BBBB', timestamp: 5 })
    await flushAll()
    expect(mounted.parameters).toEqual({
      mode: 'image',
      capturedImage: { area, dataUrl: 'data:image/png;base64,BBBB' },
      templateImageData: 'data:image/png;base64,BBBB',
    })
    expect(mounted.wrapper.findComponent({ name: 'ImageCaptureModal' }).exists()).toBe(false)
  })

  it('stores the chosen window and its process name', async () => {
    const mounted = await mountEditor(CompareWindowAppEditor, action('compare_window_app'))
    const window = { hwnd: '0x1', pid: 3, processName: 'xterm', title: 'xterm', isSystem: false }
    mounted.wrapper.findComponent(ApplicationSelector).vm.$emit('update', window)
    await flushAll()
    expect(mounted.parameters).toEqual({ selectedApplication: window, processName: 'xterm' })
  })

  it.each(
    named<[Parameters, string, string]>([
      [ConditionWhileEditor, {}, 'variableId', 'counter'],
      [CompareVariableEditor, {}, 'operator', 'greaterThan'],
      [CompareVariableEditor, {}, 'scope', 'global'],
      [ConditionLoopEditor, { mode: 'condition' }, 'value', '3'],
    ]),
  )('%s from %j stores the comparison field %s', async (_name, start, key, value, editor) => {
    const mounted = await mountEditor(editor as Component, action('x', { scope: 'local', ...start }))
    mounted.wrapper.findComponent(VariableComparisonFields).vm.$emit(`update:${key}`, value)
    await flushAll()
    expect(mounted.parameters).toEqual({ scope: 'local', ...start, [key]: value })
  })
})

describe('VariableEditor', () => {
  it('writes the local scope and nothing else when opened without one', async () => {
    const mounted = await mountEditor(VariableEditor, action('set-variable', {}, { description: 'd' }))
    expect(mounted.emitted).toHaveLength(1)
    expect(mounted.parameters).toEqual({ scope: 'local' })
    expect(mounted.action.description).toBe('d')
  })

  it('stores every keystroke of the name and the value, and the scope chosen', async () => {
    const mounted = await mountEditor(VariableEditor, action('set-variable', { scope: 'local' }))
    await mounted.wrapper.find('.variable-name').setValue('total')
    await mounted.wrapper.find('.variable-value').setValue('12')
    await choose(mounted.wrapper, 'global')
    expect(mounted.parameters).toEqual({ scope: 'global', name: 'total', value: '12' })
  })
})

describe('key-held condition', () => {
  it.each([
    [['Control', 'Shift', 'KeyA:A'], 'ctrl+shift+a'],
    [['Meta', 'KeyE:e'], 'e'],
    [['Alt', 'F4:F4'], 'alt+f4'],
    [['Control', 'F12'], 'ctrl+f12'],
    [['Shift', 'Digit1:&'], 'shift+&'],
    [['Meta', 'Enter:Enter'], null],
  ])('the captured %j gives %j', (identifiers, combination) => {
    expect(combinationOf(identifiers)).toBe(combination)
  })

  it.each([
    [['Control', 'Shift', 'KeyA:A'], 'ctrl+shift+a'],
    [['Meta', 'KeyE:e'], 'e'],
    [['Meta', 'Enter:Enter'], 'kept'],
  ])('a confirmed capture of %j stores %j and closes the dialog', async (identifiers, stored) => {
    const mounted = await mountEditor(CompareKeyPressedEditor, action('compare_key_pressed', { combination: 'kept' }))
    await mounted.wrapper.find('.capture-combination').trigger('click')
    await flushAll()
    const dialog = mounted.wrapper.findComponent({ name: 'KeyCaptureModal' })
    expect(dialog.props('isOpen')).toBe(true)
    expect(dialog.props('mode')).toBe('combination')
    dialog.vm.$emit('save', identifiers)
    await flushAll()
    expect(mounted.parameters.combination).toBe(stored)
    expect(mounted.wrapper.findComponent({ name: 'KeyCaptureModal' }).props('isOpen')).toBe(false)
  })
})
