import { beforeEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { defineComponent, h } from 'vue'
import { i18n } from '@/i18n'
import ActionEditorFactory from './ActionEditorFactory.vue'
import DefaultActionEditor from './DefaultActionEditor.vue'
import { EDITORS, editorFor, editorNameFor } from './editorTable'
import type { DisplayAction } from '@/actionDisplay'

beforeEach(() => {
  i18n.global.locale.value = 'fr'
})
const global = { plugins: [i18n] }

describe('editor table', () => {
  it.each([
    ['left-click', 'MouseClickEditor'],
    ['wheel-down', 'MouseClickEditor'],
    ['drag-drop', 'MouseMovementEditor'],
    ['text-click', 'MouseAdvancedEditor'],
    ['custom-shortcut', 'KeyboardActionEditor'],
    ['type-text', 'KeyboardTextEditor'],
    ['launch-app', 'ApplicationLaunchEditor'],
    ['run-macro', 'MacroLaunchEditor'],
    ['sleep', 'SystemCommandsEditor'],
    ['settings-category', 'SystemSettingsEditor'],
    ['sendToBack', 'SystemActionsEditor'],
    ['system-navigation-category', 'SystemNavigationEditor'],
    ['if', 'ConditionIfEditor'],
    ['repeat', 'ConditionLoopEditor'],
    ['while', 'ConditionWhileEditor'],
    ['stop', 'ConditionStopEditor'],
    ['wait-time', 'ConditionPauseEditor'],
    ['area-capture', 'ScreenCaptureEditor'],
    ['ocr-text', 'MediaOCREditor'],
    ['image-recognition-category', 'MediaImageRecognitionEditor'],
    ['show-message', 'AlertNotificationEditor'],
    ['play-sound-category', 'AlertSoundEditor'],
    ['get-variable', 'VariableEditor'],
    ['compare_variable', 'CompareVariableEditor'],
    ['compare_key_pressed', 'CompareKeyPressedEditor'],
    ['compare_system', 'CompareSystemEditor'],
    ['compare_window_app', 'CompareWindowAppEditor'],
    ['compare_screen_detection', 'CompareScreenDetectionEditor'],
    ['delay', 'DelaySection'],
    ['middle-click', 'DefaultActionEditor'],
    ['compare-variable', 'DefaultActionEditor'],
    ['unknown', 'DefaultActionEditor'],
  ])('%s opens %s', (type, name) => {
    expect(editorNameFor(type)).toBe(name)
    expect(editorFor(type)).toBe(EDITORS[editorNameFor(type)])
  })
})

describe('ActionEditorFactory', () => {
  it('renders the chosen editor, passes extra flags through and forwards its updates', async () => {
    const Probe = defineComponent({
      props: { action: { type: Object, required: true }, compactGrid: Boolean },
      emits: ['update'],
      setup(props, { emit }) {
        return () =>
          h('button', {
            class: 'probe',
            'data-compact': String(props.compactGrid),
            onClick: () => emit('update', { ...props.action, repeat: 7 }),
          })
      },
    })
    const saved = EDITORS.MouseClickEditor
    ;(EDITORS as Record<string, unknown>).MouseClickEditor = Probe
    try {
      const action = { id: 'a', type: 'left-click', parameters: {} }
      const w = mount(ActionEditorFactory, { props: { action, compactGrid: true }, global })
      expect(w.find('.probe').attributes('data-compact')).toBe('true')
      await w.find('.probe').trigger('click')
      expect(w.emitted('update')?.[0]).toEqual([{ ...action, repeat: 7 }])
    } finally {
      ;(EDITORS as Record<string, unknown>).MouseClickEditor = saved
    }
  })

  it('opens the generic editor for a middle click', () => {
    const w = mount(ActionEditorFactory, {
      props: { action: { id: 'a', type: 'middle-click', parameters: { x: 1 } } },
      global,
    })
    expect(w.findComponent(DefaultActionEditor).exists()).toBe(true)
    expect(w.text()).toContain('Action Générique')
  })
})

describe('DefaultActionEditor', () => {
  const base: DisplayAction = {
    id: 'a',
    type: 'custom',
    parameters: { alpha: 1, beta: 'two', gamma: true },
    description: 'kept',
  }
  const edit = async (run: (w: ReturnType<typeof mount>) => Promise<void>) => {
    const w = mount(DefaultActionEditor, { props: { action: base }, global })
    await run(w)
    return w.emitted('update')?.map((e) => e[0] as DisplayAction) ?? []
  }

  it.each([
    [
      'rename keeps the value and the row order',
      async (w: ReturnType<typeof mount>) => {
        await w.findAll('[data-test=parameter-name]')[1].setValue('delta')
      },
      { alpha: 1, delta: 'two', gamma: true },
    ],
    [
      'rename onto an existing name replaces its value',
      async (w: ReturnType<typeof mount>) => {
        await w.findAll('[data-test=parameter-name]')[0].setValue('gamma')
      },
      { gamma: 1, beta: 'two' },
    ],
    [
      'editing a value stores the typed text',
      async (w: ReturnType<typeof mount>) => {
        await w.findAll('[data-test=parameter-value]')[0].setValue('42')
      },
      { alpha: '42', beta: 'two', gamma: true },
    ],
    [
      'remove deletes the key',
      async (w: ReturnType<typeof mount>) => {
        await w.findAll('[data-test=parameter-remove]')[1].trigger('click')
      },
      { alpha: 1, gamma: true },
    ],
    [
      'add names the key by the count plus one',
      async (w: ReturnType<typeof mount>) => {
        await w.find('[data-test=parameter-add]').trigger('click')
      },
      { alpha: 1, beta: 'two', gamma: true, param4: '' },
    ],
  ])('%s', async (_name, run, parameters) => {
    const updates = await edit(run)
    expect(updates).toHaveLength(1)
    expect(updates[0].parameters).toEqual(parameters)
    expect(Object.keys(updates[0].parameters ?? {})).toEqual(Object.keys(parameters))
    expect(updates[0].description).toBe('kept')
    expect(base.parameters).toEqual({ alpha: 1, beta: 'two', gamma: true })
  })

  it('renaming to the same name changes nothing', async () => {
    expect(await edit(async (w) => w.findAll('[data-test=parameter-name]')[0].setValue('alpha'))).toEqual([])
  })

  it('stores the typed repeat as a whole number and ignores a non-number', async () => {
    const updates = await edit(async (w) => {
      await w.find('[data-test=repeat]').setValue('4')
      await w.find('[data-test=repeat]').setValue('')
    })
    expect(updates.map((u) => u.repeat)).toEqual([4])
  })
})
