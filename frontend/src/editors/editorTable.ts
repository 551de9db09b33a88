import { defineAsyncComponent, type Component } from 'vue'
import DefaultActionEditor from './DefaultActionEditor.vue'

// Keep one line per editor below: each editor's own module replaces only its line, e.g.
//   MouseClickEditor: defineAsyncComponent(() => import('./mouse/MouseClickEditor.vue')),
void defineAsyncComponent

/** The editor component of each editor name. Every editor takes `action` and emits `update`(action). */
export const EDITORS = {
  MouseClickEditor: defineAsyncComponent(() => import('./mouse/MouseClickEditor.vue')) as Component,
  MouseMovementEditor: defineAsyncComponent(() => import('./mouse/MouseMovementEditor.vue')) as Component,
  MouseAdvancedEditor: defineAsyncComponent(() => import('./advanced/MouseAdvancedEditor.vue')) as Component,
  KeyboardActionEditor: defineAsyncComponent(() => import('./keyboard/KeyboardActionEditor.vue')) as Component,
  KeyboardTextEditor: defineAsyncComponent(() => import('./keyboard/KeyboardTextEditor.vue')) as Component,
  ApplicationLaunchEditor: defineAsyncComponent(() => import('./system/ApplicationLaunchEditor.vue')),
  MacroLaunchEditor: defineAsyncComponent(() => import('./system/MacroLaunchEditor.vue')),
  SystemCommandsEditor: defineAsyncComponent(() => import('./system/SystemCommandsEditor.vue')),
  SystemSettingsEditor: defineAsyncComponent(() => import('./system/SystemSettingsEditor.vue')),
  SystemActionsEditor: defineAsyncComponent(() => import('./system/SystemActionsEditor.vue')),
  SystemNavigationEditor: defineAsyncComponent(() => import('./system/SystemNavigationEditor.vue')),
  ConditionIfEditor: defineAsyncComponent(() => import('./condition/ConditionIfEditor.vue')),
  ConditionLoopEditor: defineAsyncComponent(() => import('./condition/ConditionLoopEditor.vue')),
  ConditionWhileEditor: defineAsyncComponent(() => import('./condition/ConditionWhileEditor.vue')),
  ConditionStopEditor: defineAsyncComponent(() => import('./condition/ConditionStopEditor.vue')),
  ConditionPauseEditor: defineAsyncComponent(() => import('./condition/ConditionPauseEditor.vue')),
  ScreenCaptureEditor: defineAsyncComponent(() => import('./media/ScreenCaptureEditor.vue')),
  MediaOCREditor: defineAsyncComponent(() => import('./media/MediaOCREditor.vue')),
  MediaImageRecognitionEditor: defineAsyncComponent(() => import('./media/MediaImageRecognitionEditor.vue')),
  AlertNotificationEditor: defineAsyncComponent(() => import('./media/AlertNotificationEditor.vue')),
  AlertSoundEditor: defineAsyncComponent(() => import('./media/AlertSoundEditor.vue')),
  VariableEditor: defineAsyncComponent(() => import('./condition/VariableEditor.vue')),
  CompareVariableEditor: defineAsyncComponent(() => import('./condition/CompareVariableEditor.vue')),
  CompareKeyPressedEditor: defineAsyncComponent(() => import('./condition/CompareKeyPressedEditor.vue')),
  CompareSystemEditor: defineAsyncComponent(() => import('./condition/CompareSystemEditor.vue')),
  CompareWindowAppEditor: defineAsyncComponent(() => import('./condition/CompareWindowAppEditor.vue')),
  CompareScreenDetectionEditor: defineAsyncComponent(() => import('./condition/CompareScreenDetectionEditor.vue')),
  DelaySection: DefaultActionEditor as Component,
  DefaultActionEditor: DefaultActionEditor as Component,
} satisfies Record<string, Component>

export type EditorName = keyof typeof EDITORS

/** The types each editor serves; a type in no list opens `DefaultActionEditor`. */
export const EDITOR_TYPES: Partial<Record<EditorName, readonly string[]>> = {
  MouseClickEditor: ['left-click', 'right-click', 'double-click', 'click', 'scroll', 'wheel-up', 'wheel-down'],
  MouseMovementEditor: ['drag-drop', 'move-mouse'],
  MouseAdvancedEditor: ['conditional-click', 'background-click', 'image-click', 'text-click'],
  KeyboardActionEditor: [
    'key',
    'press-key',
    'hold-key',
    'release-key',
    'key-category',
    'ctrl-c',
    'ctrl-v',
    'ctrl-z',
    'ctrl-s',
    'alt-tab',
    'shortcut',
    'custom-shortcut',
  ],
  KeyboardTextEditor: ['text', 'type-text', 'text-category'],
  ApplicationLaunchEditor: ['open-app', 'launch-app'],
  MacroLaunchEditor: ['run-macro'],
  SystemCommandsEditor: ['shutdown', 'restart', 'sleep', 'commands-category'],
  SystemSettingsEditor: ['settings-category'],
  SystemActionsEditor: [
    'window-actions-category',
    'window-size',
    'window-layers',
    'window-positioning',
    'maximize',
    'minimize',
    'restore',
    'reduce',
    'bringToFront',
    'sendToBack',
    'move',
    'anchor',
    'align',
  ],
  SystemNavigationEditor: ['system-navigation-category'],
  ConditionIfEditor: ['if-element-exists', 'if-color-detected', 'if-text-found', 'if-category', 'if'],
  ConditionLoopEditor: ['loop', 'repeat', 'loop-category'],
  ConditionWhileEditor: ['while', 'while-category'],
  ConditionStopEditor: ['stop'],
  ConditionPauseEditor: ['wait', 'pause-delay', 'wait-element', 'wait-time', 'pause-category'],
  ScreenCaptureEditor: ['screenshot', 'screen-record', 'area-capture', 'screenshot-category'],
  MediaOCREditor: ['ocr-text', 'ocr-category'],
  MediaImageRecognitionEditor: ['image-recognition-category'],
  AlertNotificationEditor: ['notification', 'show-message', 'notification-category'],
  AlertSoundEditor: ['play-sound-category'],
  VariableEditor: ['variable', 'set-variable', 'get-variable', 'variables-category'],
  CompareVariableEditor: ['compare_variable'],
  CompareKeyPressedEditor: ['compare_key_pressed'],
  CompareSystemEditor: ['compare_system'],
  CompareWindowAppEditor: ['compare_window_app'],
  CompareScreenDetectionEditor: ['compare_screen_detection'],
  DelaySection: ['delay'],
}

const NAME_BY_TYPE = new Map<string, EditorName>()
for (const [name, types] of Object.entries(EDITOR_TYPES) as [EditorName, readonly string[]][]) {
  for (const type of types) NAME_BY_TYPE.set(type, name)
}

export function editorNameFor(type: string): EditorName {
  return NAME_BY_TYPE.get(type) ?? 'DefaultActionEditor'
}

export function editorFor(type: string): Component {
  return EDITORS[editorNameFor(type)]
}
