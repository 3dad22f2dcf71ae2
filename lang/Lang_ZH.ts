<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AttrabuteProfileWidget</name>
    <message>
        <source>The current subtitle style is in use. Are you sure you want to delete it?</source>
        <translation>当前字幕样式正在使用中，确定要删除吗？</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>the file cannot be read</source>
        <translation>无法读取该文件</translation>
    </message>
    <message>
        <source>The file %1 could not be read: %2</source>
        <translation>无法读取文件 %1：%2</translation>
    </message>
</context>
<context>
    <name>AttrabuteStyleWidget</name>
    <message>
        <source>Exit Edit</source>
        <translation>退出编辑</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Font:</source>
        <translation>字体：</translation>
    </message>
    <message>
        <source>Spacing:</source>
        <translation>间距：</translation>
    </message>
    <message>
        <source>Color:</source>
        <translation>颜色：</translation>
    </message>
    <message>
        <source>Size:</source>
        <translation>字号：</translation>
    </message>
    <message>
        <source>Alpha:</source>
        <translation>透明度：</translation>
    </message>
    <message>
        <source>Angle:</source>
        <translation>角度：</translation>
    </message>
    <message>
        <source>Margin: </source>
        <translation>边距：</translation>
    </message>
    <message>
        <source>Left:</source>
        <translation>左：</translation>
    </message>
    <message>
        <source>Right:</source>
        <translation>右：</translation>
    </message>
    <message>
        <source>Vertical:</source>
        <translation>垂直：</translation>
    </message>
    <message>
        <source>Alignment:</source>
        <translation>对齐：</translation>
    </message>
    <message>
        <source>Outline:</source>
        <translation>描边：</translation>
    </message>
    <message>
        <source>Shadow:</source>
        <translation>阴影：</translation>
    </message>
    <message>
        <source>Background:</source>
        <translation>背景：</translation>
    </message>
    <message>
        <source>Adapt video</source>
        <translation>适应视频</translation>
    </message>
    <message>
        <source>Adapt subtitles</source>
        <translation>适应字幕</translation>
    </message>
</context>
<context>
    <name>AttrabuteWidget</name>
    <message>
        <source>Translate:</source>
        <translation>翻译：</translation>
    </message>
</context>
<context>
    <name>CTrackItem</name>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>Enable Video</source>
        <translation>启用视频</translation>
    </message>
    <message>
        <source>Disable Video</source>
        <translation>停用视频</translation>
    </message>
</context>
<context>
    <name>CheckUpgradeDialog</name>
    <message>
        <source>Upgrade</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Checking, Please wait...</source>
        <translation>正在检查，请稍候...</translation>
    </message>
    <message>
        <source>Download the upgrade.config file fails, Please try again.</source>
        <translation>下载升级配置文件失败，请重试。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>A new version is available, do you want to update it now.</source>
        <translation>发现新版本，是否立即更新？</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>It&apos;s the latest version now.  No update is available.</source>
        <translation>当前已是最新版本，无需更新。</translation>
    </message>
</context>
<context>
    <name>ContactUsDialog</name>
    <message>
        <source>Contact us</source>
        <translation>联系我们</translation>
    </message>
    <message>
        <source>If you encounter any problems while using the software, please contact us!  To save your time, here are some </source>
        <translation>使用软件时如遇任何问题，请联系我们！为节省您的时间，这里有一些</translation>
    </message>
    <message>
        <source>answers to frequently asked questions.</source>
        <translation>常见问题解答。</translation>
    </message>
    <message>
        <source>Email: </source>
        <translation>邮箱：</translation>
    </message>
    <message>
        <source>WeChat: Scan the QR code on the left</source>
        <translation>微信：扫描左侧二维码</translation>
    </message>
    <message>
        <source>Available time: 8:30 - 17:30 from Monday to Friday</source>
        <translation>服务时间：周一至周五 8:30 - 17:30</translation>
    </message>
</context>
<context>
    <name>ConvertSubtitle2TXTWidget</name>
    <message>
        <source>Add SRT</source>
        <translation>添加 SRT</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Remove line breaks</source>
        <translation>去除换行</translation>
    </message>
    <message>
        <source>Extract subtitle files as text</source>
        <translation>将字幕文件提取为文本</translation>
    </message>
    <message>
        <source>How to quickly extract subtitle file text?</source>
        <translation>如何快速提取字幕文件中的文本？</translation>
    </message>
    <message>
        <source>1. Click the &quot;Add SRT&quot; button in the upper left corner or drag the srt file to here</source>
        <translation>1. 点击左上角的“添加 SRT”按钮，或将 SRT 文件拖到此处</translation>
    </message>
    <message>
        <source>2. Real time display of text content</source>
        <translation>2. 实时显示文本内容</translation>
    </message>
    <message>
        <source>Note: This function removes the timeline information from the subtitle file and only retains the subtitle content. This operation does not require internet connection.</source>
        <translation>注意：此功能会去除字幕文件中的时间轴信息，只保留字幕内容。此操作无需联网。</translation>
    </message>
    <message>
        <source>Copied</source>
        <translation>已复制</translation>
    </message>
</context>
<context>
    <name>ExtractVideoSubtitleItemWidget</name>
    <message>
        <source>Extract</source>
        <translation>提取</translation>
    </message>
</context>
<context>
    <name>ExtractVideoSubtitlesWidget</name>
    <message>
        <source>Generate All</source>
        <translation>全部生成</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原语言</translation>
    </message>
    <message>
        <source>AI extract of subtitle files</source>
        <translation>AI 提取字幕文件</translation>
    </message>
    <message>
        <source>How to extract subtitle files from video streams?</source>
        <translation>如何从视频流中提取字幕文件？</translation>
    </message>
    <message>
        <source>1. Click the &quot;Add Videos&quot; button in the upper left corner or drag the video here</source>
        <translation>1. 点击左上角的“添加视频”按钮，或将视频拖到此处</translation>
    </message>
    <message>
        <source>2. Choose the desired subtitle language</source>
        <translation>2. 选择所需的字幕语言</translation>
    </message>
    <message>
        <source>3. Click the &quot;Extract&quot; button to start</source>
        <translation>3. 点击“提取”按钮开始</translation>
    </message>
    <message>
        <source>Note: This feature is used by AI to extract hard subtitles from video streams. If language is selected, language conversion will be performed after extraction</source>
        <translation>注意：此功能由 AI 从视频流中提取硬字幕。如果选择了语言，提取后将转换为该语言</translation>
    </message>
</context>
<context>
    <name>FasterWhisperWidget</name>
    <message>
        <source>Whisper Settings (Offline)</source>
        <translation>Whisper 设置（离线）</translation>
    </message>
    <message>
        <source>Faster Whisper:</source>
        <translation>Faster Whisper：</translation>
    </message>
    <message>
        <source>Models:</source>
        <translation>模型：</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Downloading...</source>
        <translation>正在下载...</translation>
    </message>
    <message>
        <source>Download complete.</source>
        <translation>下载完成。</translation>
    </message>
    <message>
        <source>Download failed. Please try again.</source>
        <translation>下载失败，请重试。</translation>
    </message>
    <message>
        <source>The download was stopped: it stayed under %1 KiB/s for %2 s. Please try again later.</source>
        <translation>下载已停止：速度在 %2 秒内一直低于 %1 KiB/s。请稍后再试。</translation>
    </message>
</context>
<context>
    <name>FirstShowWidget</name>
    <message>
        <source>Select Project File</source>
        <translation>选择项目文件</translation>
    </message>
    <message>
        <source>Delete the %1 project and it&apos;s data, which cannot be recovered after deletion. Are you sure you want to delete the project?</source>
        <translation>将删除项目 %1 及其数据，删除后无法恢复。确定要删除该项目吗？</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>The project %1 could not be deleted.</source>
        <translation>无法删除项目 %1。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Easy Mode</source>
        <translation>简易模式</translation>
    </message>
    <message>
        <source>New Project</source>
        <translation>新建项目</translation>
    </message>
    <message>
        <source>Open Project</source>
        <translation>打开项目</translation>
    </message>
    <message>
        <source>Project Library: </source>
        <translation>项目库：</translation>
    </message>
    <message>
        <source>Recent Project</source>
        <translation>最近的项目</translation>
    </message>
    <message>
        <source>The file %1 could not be deleted.</source>
        <translation>无法删除文件 %1。</translation>
    </message>
</context>
<context>
    <name>GenVideoSubtitleItemData</name>
    <message>
        <source>Output file exists</source>
        <translation>输出文件已存在</translation>
    </message>
    <message>
        <source>The speech recognition gave no subtitles</source>
        <translation>语音识别未得到任何字幕</translation>
    </message>
    <message>
        <source>The helper program wrote no translation</source>
        <translation>辅助程序未写出译文</translation>
    </message>
    <message>
        <source>The helper program&apos;s translation cannot be read</source>
        <translation>无法读取辅助程序的译文</translation>
    </message>
    <message>
        <source>The translated subtitles cannot be written to %1: %2</source>
        <translation>无法将翻译后的字幕写入 %1：%2</translation>
    </message>
    <message>
        <source>The subtitle file cannot be written to %1: %2</source>
        <translation>无法将字幕文件写入 %1：%2</translation>
    </message>
</context>
<context>
    <name>GenVideoSubtitleItemWidget</name>
    <message>
        <source>Generate</source>
        <translation>生成</translation>
    </message>
</context>
<context>
    <name>GenVideoSubtitlesWidget</name>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Generate All</source>
        <translation>全部生成</translation>
    </message>
    <message>
        <source>AI generates subtitle files</source>
        <translation>AI 生成字幕文件</translation>
    </message>
    <message>
        <source>How to quickly generate video subtitle files?</source>
        <translation>如何快速生成视频字幕文件？</translation>
    </message>
    <message>
        <source>1. Click the &quot;Add Videos&quot; button in the upper left corner or drag the video here</source>
        <translation>1. 点击左上角的“添加视频”按钮，或将视频拖到此处</translation>
    </message>
    <message>
        <source>2. Select the subtitle language you want to generate</source>
        <translation>2. 选择要生成的字幕语言</translation>
    </message>
    <message>
        <source>3. Click the &quot;Generate&quot; button to start</source>
        <translation>3. 点击“生成”按钮开始</translation>
    </message>
    <message>
        <source>Note: This feature is used by AI to extract subtitle files through audio stream recognition. Speech is recognised offline in English only; videos in other languages may not be generated or may be inaccurate</source>
        <translation>注意：此功能由 AI 通过识别音频流生成字幕文件。离线语音识别仅支持英语，其他语言的视频可能无法生成或结果不准确</translation>
    </message>
</context>
<context>
    <name>HadUpgradeDialog</name>
    <message>
        <source>Upgrade</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>A new version is available, do you want to update it now.</source>
        <translation>发现新版本，是否立即更新？</translation>
    </message>
    <message>
        <source>Change Log:</source>
        <translation>更新日志：</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>New version detected, downloading...</source>
        <translation>检测到新版本，正在下载...</translation>
    </message>
    <message>
        <source>Note: If the download fails, please click the link below to download the update file through browser.</source>
        <translation>注意：如果下载失败，请点击下面的链接，通过浏览器下载更新文件。</translation>
    </message>
    <message>
        <source>Download link: </source>
        <translation>下载链接：</translation>
    </message>
    <message>
        <source>click here</source>
        <translation>点击这里</translation>
    </message>
    <message>
        <source>Downloading Update</source>
        <translation>正在下载更新</translation>
    </message>
    <message>
        <source>Download update file failed, Please try again for other time.</source>
        <translation>下载更新文件失败，请稍后再试。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>LanguageToolsWidget</name>
    <message>
        <source>Language: </source>
        <translation>语言：</translation>
    </message>
</context>
<context>
    <name>LoadingMedia2ProgressWidget</name>
    <message>
        <source>Loading...</source>
        <translation>加载中...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>MainWidget</name>
    <message>
        <source>Close anyway? The changes since the last save will be lost.</source>
        <translation>仍要关闭吗？上次保存后的更改将会丢失。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Dorvel Caption</source>
        <translation>Dorvel 字幕</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>These media files of the project cannot be found:</source>
        <translation>找不到项目中的以下媒体文件：</translation>
    </message>
    <message>
        <source>Their items stay on the timeline without picture or sound until the files are back in place.</source>
        <translation>在这些文件放回原位之前，它们在时间轴上的条目将没有画面和声音。</translation>
    </message>
</context>
<context>
    <name>MediaObject</name>
    <message>
        <source>conversion error.</source>
        <translation>转换出错。</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>Conversion succeeded. Do you want open the folder?</source>
        <translation>转换成功。是否打开所在文件夹？</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>The subtitle file %1 cannot be opened.</source>
        <translation>无法打开字幕文件 %1。</translation>
    </message>
    <message>
        <source>The subtitle file %1 is larger than 50 MB and was not imported.</source>
        <translation>字幕文件 %1 超过 50 MB，未导入。</translation>
    </message>
    <message>
        <source>No subtitles were found in %1. The subtitles of the project are unchanged.</source>
        <translation>在 %1 中未找到字幕，项目的字幕保持不变。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Save file</source>
        <translation>保存文件</translation>
    </message>
    <message>
        <source>Video (*.mp4)</source>
        <translation>视频 (*.mp4)</translation>
    </message>
    <message>
        <source>The current project already has video/audio. If you import the video/audio again, the video/audio of the project will be overwritten.</source>
        <translation>当前项目已有视频/音频。如果再次导入，项目中的视频/音频将被覆盖。</translation>
    </message>
    <message>
        <source>Select Video File</source>
        <translation>选择视频文件</translation>
    </message>
    <message>
        <source>Media (*.mp4 *.mkv *.mov *.webm *.avi *.rmvb *.mpeg *.mpg *.m4v *.3g2 *.3gp *.rm *.wmv *.flac *.m4a *.mka *.mp2 *.mp3 *.ogg *.wav *.wma *.aac *.ac3 *.amr)</source>
        <translation>媒体文件 (*.mp4 *.mkv *.mov *.webm *.avi *.rmvb *.mpeg *.mpg *.m4v *.3g2 *.3gp *.rm *.wmv *.flac *.m4a *.mka *.mp2 *.mp3 *.ogg *.wav *.wma *.aac *.ac3 *.amr)</translation>
    </message>
    <message>
        <source>The file %1 cannot be read as video or audio, so it was not imported.</source>
        <translation>文件 %1 无法作为视频或音频读取，未导入。</translation>
    </message>
    <message>
        <source>The file %1 could not be added to the timeline.</source>
        <translation>无法将文件 %1 添加到时间轴。</translation>
    </message>
    <message>
        <source>The current video file had the subtitle file. Do you want to import it?</source>
        <translation>当前视频文件带有字幕文件，是否导入？</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>导入</translation>
    </message>
    <message>
        <source>There is no video/audio in the current project. Please import the video or audio first.</source>
        <translation>当前项目中没有视频/音频，请先导入视频或音频。</translation>
    </message>
    <message>
        <source>The current project video does not have an audio stream, so subtitles cannot be extracted through sound.</source>
        <translation>当前项目的视频没有音频流，无法通过声音提取字幕。</translation>
    </message>
    <message>
        <source>Important</source>
        <translation>重要提示</translation>
    </message>
    <message>
        <source>Using AI to generate subtitles (warning: subtitle items on the original timeline will be deleted), do you still want to continue generating? </source>
        <translation>将使用 AI 生成字幕（警告：原时间轴上的字幕条目将被删除），仍要继续生成吗？</translation>
    </message>
    <message>
        <source>Yes, Generate</source>
        <translation>是，生成</translation>
    </message>
    <message>
        <source>The media file %1 cannot be found.</source>
        <translation>找不到媒体文件 %1。</translation>
    </message>
    <message>
        <source>Prompt</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>No subtitle files? Do you want to use AI to generate subtitle files and import them into the software? </source>
        <translation>没有字幕文件？是否使用 AI 生成字幕文件并导入软件？</translation>
    </message>
    <message>
        <source>Generate using AI</source>
        <translation>使用 AI 生成</translation>
    </message>
    <message>
        <source>Generation subtitle </source>
        <translation>生成字幕</translation>
    </message>
    <message>
        <source>Generating</source>
        <translation>正在生成</translation>
    </message>
    <message>
        <source>Subtitle generation failed. (Extracting audio stream failed.)</source>
        <translation>字幕生成失败。（提取音频流失败。）</translation>
    </message>
    <message>
        <source>Subtitle generation failed. (AI generation failed.)</source>
        <translation>字幕生成失败。（AI 生成失败。）</translation>
    </message>
    <message>
        <source>Subtitle generate success.</source>
        <translation>字幕生成成功。</translation>
    </message>
    <message>
        <source>Translate subtitle </source>
        <translation>翻译字幕</translation>
    </message>
    <message>
        <source>Generation failed. (Maybe timeline track not had subtitles.)</source>
        <translation>生成失败。（时间轴轨道上可能没有字幕。）</translation>
    </message>
    <message>
        <source>Subtitle Translate failed. (AI translate failed.)</source>
        <translation>字幕翻译失败。（AI 翻译失败。）</translation>
    </message>
    <message numerus="yes">
        <source>Subtitle translate success. %n subtitle(s) translated</source>
        <translation>
            <numerusform>字幕翻译成功，已翻译 %n 条字幕</numerusform>
        </translation>
    </message>
    <message>
        <source>The current project already has subtitles. If you import the subtitle file again, the original subtitles in the project will be cleared.</source>
        <translation>当前项目已有字幕。如果再次导入字幕文件，项目中原有的字幕将被清除。</translation>
    </message>
    <message>
        <source>Select Subtitle File</source>
        <translation>选择字幕文件</translation>
    </message>
    <message>
        <source>Subtitle (*.srt *.vtt)</source>
        <translation>字幕 (*.srt *.vtt)</translation>
    </message>
    <message>
        <source>Continue import</source>
        <translation>继续导入</translation>
    </message>
    <message>
        <source>Cancel import</source>
        <translation>取消导入</translation>
    </message>
    <message>
        <source>Subtitle (*.srt)</source>
        <translation>字幕 (*.srt)</translation>
    </message>
    <message>
        <source>Subtitle (*.ass)</source>
        <translation>字幕 (*.ass)</translation>
    </message>
    <message>
        <source>Text (*.txt)</source>
        <translation>文本 (*.txt)</translation>
    </message>
    <message>
        <source>The file %1 could not be written: %2</source>
        <translation>无法写入文件 %1：%2</translation>
    </message>
    <message numerus="yes">
        <source>%n subtitle(s) of %1 could not be read and were left out; the others were imported. %2</source>
        <translation>
            <numerusform>%1 中有 %n 条字幕无法读取，已略过；其余字幕已导入。%2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>, %n could not be translated.</source>
        <translation>
            <numerusform>，%n 条无法翻译。</numerusform>
        </translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>加载中...</translation>
    </message>
    <message>
        <source>Subtitle generation failed. (Extracting audio stream failed: %1)</source>
        <translation>字幕生成失败。（提取音频流失败：%1）</translation>
    </message>
    <message>
        <source>Subtitle generation failed. (%1)</source>
        <translation>字幕生成失败。（%1）</translation>
    </message>
    <message>
        <source>The helper program failed: %1</source>
        <translation>辅助程序运行失败：%1</translation>
    </message>
    <message>
        <source>Subtitle Translate failed. (%1)</source>
        <translation>字幕翻译失败。（%1）</translation>
    </message>
    <message>
        <source>%1 is one of this project&apos;s own files. Exporting onto it would destroy it; please choose another file.</source>
        <translation>%1 是本项目自身的文件，导出到该文件会将其毁坏，请选择其他文件。</translation>
    </message>
    <message>
        <source>Another export is still running.</source>
        <translation>另一个导出仍在进行中。</translation>
    </message>
    <message>
        <source>The preview is still playing.</source>
        <translation>预览仍在播放。</translation>
    </message>
    <message>
        <source>The program&apos;s codec library could not be loaded.</source>
        <translation>无法加载程序的编解码库。</translation>
    </message>
    <message>
        <source>The video encoder could not start; the log file tells why.</source>
        <translation>视频编码器无法启动，原因请查看日志文件。</translation>
    </message>
    <message>
        <source>The project&apos;s picture and sound settings cannot be encoded.</source>
        <translation>无法按本项目的画面和声音设置进行编码。</translation>
    </message>
    <message>
        <source>The export was cancelled.</source>
        <translation>导出已取消。</translation>
    </message>
    <message>
        <source>Writing the video failed; the log file tells why. No file was replaced.</source>
        <translation>写入视频失败，原因请查看日志文件。没有替换任何文件。</translation>
    </message>
    <message>
        <source>The video could not be put in place as %1: %2</source>
        <translation>无法将视频保存为 %1：%2</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <source>A subtitle file is still being imported. Please wait until it has finished.</source>
        <translation>字幕文件仍在导入中，请等待导入完成。</translation>
    </message>
    <message>
        <source>Subtitles are still being generated. Please wait until the generation has finished.</source>
        <translation>字幕仍在生成中，请等待生成完成。</translation>
    </message>
    <message>
        <source>The subtitle file %1 was not imported, because another project was opened while it was read.</source>
        <translation>字幕文件 %1 未导入，因为读取期间打开了另一个项目。</translation>
    </message>
    <message>
        <source>Another project was opened while the subtitles were generated.</source>
        <translation>生成字幕期间打开了另一个项目。</translation>
    </message>
    <message>
        <source>The video encoder could not start: %1</source>
        <translation>视频编码器无法启动：%1</translation>
    </message>
    <message>
        <source>Writing the video failed: %1. No file was replaced.</source>
        <translation>写入视频失败：%1。没有替换任何文件。</translation>
    </message>
    <message>
        <source>The work file %1 for the translation could not be written: %2</source>
        <translation>无法写入翻译所需的工作文件 %1：%2</translation>
    </message>
</context>
<context>
    <name>MediaPictures</name>
    <message>
        <source>The folder %1 could not be created: %2</source>
        <translation>无法创建文件夹 %1：%2</translation>
    </message>
    <message>
        <source>The pictures of %1 could not be made. %2&lt;br&gt;They will be made when the clip is shown again with room on the disk.</source>
        <translation>无法生成 %1 的图片。%2&lt;br&gt;磁盘有空间后再次显示该片段时，将重新生成这些图片。</translation>
    </message>
    <message>
        <source>The pictures of %1 could not be made. %2</source>
        <translation>无法生成 %1 的图片。%2</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>MergeVideoSubtitleData</name>
    <message>
        <source>The file has no picture</source>
        <translation>该文件没有画面</translation>
    </message>
    <message>
        <source>This format cannot hold a subtitle track; use Burn-In or an MP4/MKV file</source>
        <translation>此格式无法包含字幕轨道，请使用“烧录”或 MP4/MKV 文件</translation>
    </message>
    <message>
        <source>The merged file holds no subtitle track</source>
        <translation>合并后的文件中没有字幕轨道</translation>
    </message>
    <message>
        <source>The merged file holds no video track</source>
        <translation>合并后的文件中没有视频轨道</translation>
    </message>
    <message>
        <source>The merged file holds no audio track</source>
        <translation>合并后的文件中没有音频轨道</translation>
    </message>
    <message>
        <source>The merged file cannot be read: %1</source>
        <translation>无法读取合并后的文件：%1</translation>
    </message>
    <message>
        <source>The merged file is cut short (%1 of %2)</source>
        <translation>合并后的文件不完整（%1，应为 %2）</translation>
    </message>
    <message>
        <source>No subtitle file chosen</source>
        <translation>未选择字幕文件</translation>
    </message>
    <message>
        <source>The subtitle file does not exist</source>
        <translation>字幕文件不存在</translation>
    </message>
    <message>
        <source>The subtitle file holds no cues</source>
        <translation>字幕文件中没有字幕条目</translation>
    </message>
    <message>
        <source>%1 cannot be copied: %2</source>
        <translation>无法复制 %1：%2</translation>
    </message>
    <message>
        <source>The caption script %1 cannot be written: %2</source>
        <translation>无法写入字幕脚本 %1：%2</translation>
    </message>
    <message>
        <source>The merged file lacks audio track %1</source>
        <translation>合并后的文件缺少第 %1 条音频轨道</translation>
    </message>
    <message>
        <source>The merged file lacks subtitle track %1</source>
        <translation>合并后的文件缺少第 %1 条字幕轨道</translation>
    </message>
    <message>
        <source>The sound tracks of the merged file cannot be counted</source>
        <translation>无法清点合并后文件的音轨</translation>
    </message>
</context>
<context>
    <name>MergeVideoSubtitleItemWidget</name>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>合并</translation>
    </message>
    <message>
        <source>Click the &quot;...&quot; button to add subtitle</source>
        <translation>点击“...”按钮添加字幕</translation>
    </message>
    <message>
        <source>Add Subtitle File</source>
        <translation>添加字幕文件</translation>
    </message>
</context>
<context>
    <name>MergeVideoSubtitleWidget</name>
    <message>
        <source>Merge Video&amp;Subtitle</source>
        <translation>合并视频和字幕</translation>
    </message>
    <message>
        <source>Burn-In</source>
        <translation>烧录</translation>
    </message>
    <message>
        <source>Softcode</source>
        <translation>软字幕</translation>
    </message>
    <message>
        <source>Merge All</source>
        <translation>全部合并</translation>
    </message>
    <message>
        <source>Efficiently add subtitles to videos</source>
        <translation>高效地为视频添加字幕</translation>
    </message>
    <message>
        <source>How to quickly add subtitles to videos?</source>
        <translation>如何快速为视频添加字幕？</translation>
    </message>
    <message>
        <source>1. Click the &quot;Add Videos&quot; button in the upper left corner or drag the video here</source>
        <translation>1. 点击左上角的“添加视频”按钮，或将视频拖到此处</translation>
    </message>
    <message>
        <source>2. Select the appropriate subtitle file </source>
        <translation>2. 选择相应的字幕文件</translation>
    </message>
    <message>
        <source>3. Click the &quot;Merge&quot; button to complete the merging operation of subtitles and videos</source>
        <translation>3. 点击“合并”按钮，完成字幕与视频的合并</translation>
    </message>
    <message>
        <source>Note: Attention: If there is no corresponding subtitle file for the video, please use other function tabs to generate subtitles first</source>
        <translation>注意：如果视频没有对应的字幕文件，请先使用其他功能页生成字幕</translation>
    </message>
</context>
<context>
    <name>MyQMessageBox</name>
    <message>
        <source>Do not show again</source>
        <translation>不再显示</translation>
    </message>
</context>
<context>
    <name>MyQtCustom::LoadingProgressWidget</name>
    <message>
        <source>Loading...</source>
        <translation>加载中...</translation>
    </message>
</context>
<context>
    <name>MyQtCustom::QCommonUtils</name>
    <message>
        <source>The folder %1 could not be created: %2</source>
        <translation>无法创建文件夹 %1：%2</translation>
    </message>
</context>
<context>
    <name>OneClickGenVideoItemWidget</name>
    <message>
        <source>Generate</source>
        <translation>生成</translation>
    </message>
</context>
<context>
    <name>OneClickGenVideoWidget</name>
    <message>
        <source>Note: This feature is used by AI to extract subtitle files through audio stream recognition. Music type videos may not be generated or may be inaccurate</source>
        <translation>注意：此功能由 AI 通过识别音频流生成字幕文件。音乐类视频可能无法生成或结果不准确</translation>
    </message>
</context>
<context>
    <name>PreferencesWidget</name>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Online-Server1</source>
        <translation>在线服务器 1</translation>
    </message>
    <message>
        <source>Online-Server2</source>
        <translation>在线服务器 2</translation>
    </message>
    <message>
        <source>Online-Google</source>
        <translation>在线 Google</translation>
    </message>
    <message>
        <source>Preference</source>
        <translation>偏好设置</translation>
    </message>
    <message>
        <source>Auto check new version.</source>
        <translation>自动检查新版本。</translation>
    </message>
    <message>
        <source>AI for generate:</source>
        <translation>生成所用 AI：</translation>
    </message>
    <message>
        <source>AI for translate:</source>
        <translation>翻译所用 AI：</translation>
    </message>
</context>
<context>
    <name>ProfileItemWidget</name>
    <message>
        <source>Default Black</source>
        <translation>默认黑色</translation>
    </message>
    <message>
        <source>Default White</source>
        <translation>默认白色</translation>
    </message>
    <message>
        <source>White on Black</source>
        <translation>黑底白字</translation>
    </message>
    <message>
        <source>Black edged white characters</source>
        <translation>黑边白字</translation>
    </message>
    <message>
        <source>Copy subtitle style</source>
        <translation>复制字幕样式</translation>
    </message>
    <message>
        <source>Edit subtitle style</source>
        <translation>编辑字幕样式</translation>
    </message>
    <message>
        <source>Delete subtitle style</source>
        <translation>删除字幕样式</translation>
    </message>
    <message>
        <source>Modify Date: </source>
        <translation>修改日期：</translation>
    </message>
</context>
<context>
    <name>ProfileSaveNotice</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>The subtitle style %1 could not be deleted: %2. It stays in the list.</source>
        <translation>无法删除字幕样式 %1：%2。它仍保留在列表中。</translation>
    </message>
    <message>
        <source>The subtitle style %1 could not be copied: %2</source>
        <translation>无法复制字幕样式 %1：%2</translation>
    </message>
    <message>
        <source>The subtitle style could not be saved. %1</source>
        <translation>无法保存字幕样式。%1</translation>
    </message>
</context>
<context>
    <name>ProjectConfig</name>
    <message>
        <source>The style profile %1 could not be read.</source>
        <translation>无法读取样式配置方案 %1。</translation>
    </message>
    <message>
        <source>Save project</source>
        <translation>保存项目</translation>
    </message>
    <message>
        <source>Project (*.stproj)</source>
        <translation>项目 (*.stproj)</translation>
    </message>
    <message>
        <source>Please enter a project name.</source>
        <translation>请输入项目名称。</translation>
    </message>
    <message>
        <source>The project already exists, please change another name or directory.</source>
        <translation>项目已存在，请更换名称或目录。</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>The project file %1 does not exist.</source>
        <translation>项目文件 %1 不存在。</translation>
    </message>
    <message>
        <source>The project file %1 cannot be read.</source>
        <translation>无法读取项目文件 %1。</translation>
    </message>
    <message>
        <source>an unreadable item</source>
        <translation>无法读取的条目</translation>
    </message>
    <message>
        <source>an item of an unknown kind</source>
        <translation>未知类型的条目</translation>
    </message>
    <message numerus="yes">
        <source>a track (list %1) with %n item(s)</source>
        <translation>
            <numerusform>一条轨道（列表 %1），含 %n 个条目</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n record(s) of this project could not be placed on the timeline. They stay unchanged in the project file:</source>
        <translation>
            <numerusform>此项目有 %n 条记录无法放到时间线上，它们原样保留在项目文件中：</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>以及另外 %n 条</numerusform>
        </translation>
    </message>
    <message>
        <source>The folder %1 could not be created: %2</source>
        <translation>无法创建文件夹 %1：%2</translation>
    </message>
    <message>
        <source>The folder %1 could not be written: %2</source>
        <translation>无法写入文件夹 %1：%2</translation>
    </message>
    <message>
        <source>The folder %1 could not be copied to %2: %3</source>
        <translation>无法将文件夹 %1 复制到 %2：%3</translation>
    </message>
    <message>
        <source>The file %1 could not be copied to %2: %3</source>
        <translation>无法将文件 %1 复制到 %2：%3</translation>
    </message>
    <message>
        <source>The project file %1 does not hold what was written.</source>
        <translation>项目文件 %1 的内容与写入的不一致。</translation>
    </message>
    <message>
        <source>(a picture of %1, larger than %2 x %2)</source>
        <translation>（画面尺寸 %1，超过 %2 x %2）</translation>
    </message>
    <message>
        <source>The project folder %1 could not be created: %2</source>
        <translation>无法创建项目文件夹 %1：%2</translation>
    </message>
    <message>
        <source>The project cannot be saved in %1: that folder is inside the project&apos;s own folder %2, which Save As copies. Please choose a folder outside it.</source>
        <translation>无法将项目保存到 %1：该文件夹位于项目自身的文件夹 %2 之内，而“另存为”要复制的正是这个文件夹。请选择它以外的文件夹。</translation>
    </message>
</context>
<context>
    <name>ProjectItemWidget</name>
    <message>
        <source>Modify Date: </source>
        <translation>修改日期：</translation>
    </message>
</context>
<context>
    <name>ProxySettingWidget</name>
    <message>
        <source>Proxy Settings</source>
        <translation>代理设置</translation>
    </message>
    <message>
        <source>Enabled proxy.</source>
        <translation>启用代理。</translation>
    </message>
    <message>
        <source>Note: Please configure the proxy information provided by the VPN software here. If you do not have it or do not know how to set it up, please leave it unchecked.</source>
        <translation>注意：请在此填写 VPN 软件提供的代理信息。如果没有或不知道如何设置，请不要勾选。</translation>
    </message>
    <message>
        <source>Server</source>
        <translation>服务器</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>HTTP</source>
        <translation>HTTP</translation>
    </message>
    <message>
        <source>HTTPS</source>
        <translation>HTTPS</translation>
    </message>
    <message>
        <source>SOCKS5</source>
        <translation>SOCKS5</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Add Subtitle</source>
        <translation>添加字幕</translation>
    </message>
    <message>
        <source>Change Attrabute</source>
        <translation>修改属性</translation>
    </message>
    <message>
        <source>Delete Item</source>
        <translation>删除条目</translation>
    </message>
    <message>
        <source>Save Logfile</source>
        <translation>保存日志文件</translation>
    </message>
    <message>
        <source>The log could not be saved to %1: %2</source>
        <translation>无法将日志保存到 %1：%2</translation>
    </message>
    <message>
        <source>Logfile (*.log)</source>
        <translation>日志文件 (*.log)</translation>
    </message>
    <message>
        <source>The file %1 could not be read: %2</source>
        <translation>无法读取文件 %1：%2</translation>
    </message>
</context>
<context>
    <name>SoundExtraction</name>
    <message>
        <source>No audio stream</source>
        <translation>没有音频流</translation>
    </message>
</context>
<context>
    <name>SrtFormat</name>
    <message>
        <source>Line %1: %2</source>
        <translation>第 %1 行：%2</translation>
    </message>
    <message>
        <source>the time &quot;%1&quot; is too large</source>
        <translation>时间“%1”过大</translation>
    </message>
    <message>
        <source>cannot read the time line &quot;%1&quot;</source>
        <translation>无法读取时间行“%1”</translation>
    </message>
    <message>
        <source>subtitle %1 has no time line</source>
        <translation>字幕 %1 没有时间行</translation>
    </message>
    <message>
        <source>cannot read the file &quot;%1&quot;</source>
        <translation>无法读取文件“%1”</translation>
    </message>
</context>
<context>
    <name>StepFailure</name>
    <message>
        <source>The helper program is missing</source>
        <translation>缺少辅助程序</translation>
    </message>
    <message>
        <source>The media tool is missing</source>
        <translation>缺少媒体工具</translation>
    </message>
    <message>
        <source>%1 cannot be started</source>
        <translation>无法启动 %1</translation>
    </message>
    <message>
        <source>%1 stopped unexpectedly</source>
        <translation>%1 意外停止</translation>
    </message>
    <message>
        <source>%1 ended with exit code %2</source>
        <translation>%1 已结束，退出码 %2</translation>
    </message>
    <message>
        <source>%1 is not available offline</source>
        <translation>%1 无法离线使用</translation>
    </message>
    <message>
        <source>No speech was recognised</source>
        <translation>未识别到语音</translation>
    </message>
    <message>
        <source>The subtitle file holds no cues</source>
        <translation>字幕文件中没有字幕条目</translation>
    </message>
    <message>
        <source>The extracted sound cannot be read</source>
        <translation>无法读取提取出的音频</translation>
    </message>
    <message>
        <source>The extracted sound is cut short (%1 of %2)</source>
        <translation>提取出的音频不完整（%1，应为 %2）</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
</context>
<context>
    <name>SubtitleFileWriter</name>
    <message>
        <source>The file is read-only.</source>
        <translation>该文件为只读。</translation>
    </message>
</context>
<context>
    <name>TargetLanguages</name>
    <message>
        <source>Chinese</source>
        <translation>简体中文</translation>
    </message>
    <message>
        <source>Chinese-TW</source>
        <translation>繁体中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>英语</translation>
    </message>
    <message>
        <source>Japanese</source>
        <translation>日语</translation>
    </message>
    <message>
        <source>Korean</source>
        <translation>韩语</translation>
    </message>
    <message>
        <source>French</source>
        <translation>法语</translation>
    </message>
    <message>
        <source>German</source>
        <translation>德语</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>西班牙语</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>俄语</translation>
    </message>
    <message>
        <source>Portuguese</source>
        <translation>葡萄牙语</translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation>土耳其语</translation>
    </message>
    <message>
        <source>Yue</source>
        <translation>粤语</translation>
    </message>
</context>
<context>
    <name>TimeLineToolsBarWidget</name>
    <message>
        <source>Source-Top</source>
        <translation>原文在上</translation>
    </message>
    <message>
        <source>Translate-Top</source>
        <translation>译文在上</translation>
    </message>
    <message>
        <source>Source Only</source>
        <translation>仅原文</translation>
    </message>
    <message>
        <source>Translate Only</source>
        <translation>仅译文</translation>
    </message>
    <message>
        <source>Subtitle display:</source>
        <translation>字幕显示：</translation>
    </message>
    <message>
        <source>AI Translate</source>
        <translation>AI 翻译</translation>
    </message>
    <message>
        <source>AI Generates</source>
        <translation>AI 生成</translation>
    </message>
</context>
<context>
    <name>TimeLineWidget</name>
    <message>
        <source>Click </source>
        <translation>点击</translation>
    </message>
    <message>
        <source>here</source>
        <translation>这里</translation>
    </message>
    <message>
        <source> to import subtitles or drag subtitles here, or click the add button to add subtitles.</source>
        <translation>导入字幕，或将字幕拖到此处，或点击添加按钮添加字幕。</translation>
    </message>
    <message>
        <source> to import audio and video or drag audio and video here.</source>
        <translation>导入音视频，或将音视频拖到此处。</translation>
    </message>
</context>
<context>
    <name>ToolKitItemWidget</name>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>安装</translation>
    </message>
    <message>
        <source>More...</source>
        <translation>更多...</translation>
    </message>
</context>
<context>
    <name>ToolKitListWidget</name>
    <message>
        <source>No items are displayed, please right-click or </source>
        <translation>没有可显示的项目，请右键单击或</translation>
    </message>
    <message>
        <source>click here</source>
        <translation>点击这里</translation>
    </message>
    <message>
        <source> to refresh</source>
        <translation>刷新</translation>
    </message>
</context>
<context>
    <name>ToolKitManagerWidget</name>
    <message>
        <source>Flush</source>
        <translation>刷新</translation>
    </message>
</context>
<context>
    <name>ToolsBaseWidget</name>
    <message>
        <source>Home</source>
        <translation>首页</translation>
    </message>
    <message>
        <source>Add Videos</source>
        <translation>添加视频</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>转换</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>Output Folder: </source>
        <translation>输出文件夹：</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>更改</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>源文件</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>选择</translation>
    </message>
    <message>
        <source>Same directory as the source file</source>
        <translation>与源文件相同的目录</translation>
    </message>
    <message>
        <source>Add Files</source>
        <translation>添加文件</translation>
    </message>
    <message>
        <source>Save Directory</source>
        <translation>保存目录</translation>
    </message>
    <message>
        <source>The output cannot go to %1: %2</source>
        <translation>输出无法保存到 %1：%2</translation>
    </message>
    <message>
        <source>It holds a file named Lang_config</source>
        <translation>其中已有名为 Lang_config 的文件</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>TopWidget</name>
    <message>
        <source>Generate</source>
        <translation>生成</translation>
    </message>
    <message>
        <source>Merge</source>
        <translation>合并</translation>
    </message>
    <message>
        <source>Translate</source>
        <translation>翻译</translation>
    </message>
    <message>
        <source>Extract Text</source>
        <translation>提取文本</translation>
    </message>
    <message>
        <source>Mores...</source>
        <translation>更多...</translation>
    </message>
    <message>
        <source>Dorvel Caption</source>
        <translation>Dorvel 字幕</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>菜单</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>导出</translation>
    </message>
    <message>
        <source>Ver: </source>
        <translation>版本：</translation>
    </message>
    <message>
        <source>Import Video/Audio </source>
        <translation>导入视频/音频</translation>
    </message>
    <message>
        <source>Import Subtitle </source>
        <translation>导入字幕</translation>
    </message>
    <message>
        <source>Save </source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save As </source>
        <translation>另存为</translation>
    </message>
    <message>
        <source>AI Subtitle</source>
        <translation>AI 字幕</translation>
    </message>
    <message>
        <source>AI Translate</source>
        <translation>AI 翻译</translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation>偏好设置</translation>
    </message>
    <message>
        <source>Proxy settings</source>
        <translation>代理设置</translation>
    </message>
    <message>
        <source>Visit website</source>
        <translation>访问官网</translation>
    </message>
    <message>
        <source>Contact us</source>
        <translation>联系我们</translation>
    </message>
    <message>
        <source>Check update</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Export logs</source>
        <translation>导出日志</translation>
    </message>
    <message>
        <source>Desktop Shortcut</source>
        <translation>桌面快捷方式</translation>
    </message>
    <message>
        <source>Export Video </source>
        <translation>导出视频</translation>
    </message>
    <message>
        <source>Export SRT </source>
        <translation>导出 SRT</translation>
    </message>
    <message>
        <source>Export ASS </source>
        <translation>导出 ASS</translation>
    </message>
    <message>
        <source>Export XML+PNG </source>
        <translation>导出 XML+PNG</translation>
    </message>
    <message>
        <source>Export TXT </source>
        <translation>导出 TXT</translation>
    </message>
    <message>
        <source>Save Logfile</source>
        <translation>保存日志文件</translation>
    </message>
    <message>
        <source>Logfile (*.log)</source>
        <translation>日志文件 (*.log)</translation>
    </message>
    <message>
        <source>The log file not exist, Please export the log after a problem occurs</source>
        <translation>日志文件不存在，请在出现问题后再导出日志</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>The log could not be saved to %1: %2</source>
        <translation>无法将日志保存到 %1：%2</translation>
    </message>
    <message>
        <source>save successful</source>
        <translation>保存成功</translation>
    </message>
    <message>
        <source>save failed</source>
        <translation>保存失败</translation>
    </message>
    <message>
        <source>save as successful</source>
        <translation>另存为成功</translation>
    </message>
    <message>
        <source>Auto save successful</source>
        <translation>自动保存成功</translation>
    </message>
    <message>
        <source>Auto save failed: %1</source>
        <translation>自动保存失败：%1</translation>
    </message>
</context>
<context>
    <name>TrackHeader</name>
    <message>
        <source>Video</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>Subtitle</source>
        <translation>字幕</translation>
    </message>
</context>
<context>
    <name>TrackLine</name>
    <message>
        <source>Loading...</source>
        <translation>加载中...</translation>
    </message>
    <message>
        <source>Loading... %1%</source>
        <translation>加载中... %1%</translation>
    </message>
</context>
<context>
    <name>TranslateSubtitleItemData</name>
    <message>
        <source>The subtitle file holds no cues</source>
        <translation>字幕文件中没有字幕条目</translation>
    </message>
    <message>
        <source>The subtitle file cannot be copied to %1: %2</source>
        <translation>无法将字幕文件复制到 %1：%2</translation>
    </message>
</context>
<context>
    <name>TranslateSubtitleItemWidget</name>
    <message>
        <source>Translate</source>
        <translation>翻译</translation>
    </message>
</context>
<context>
    <name>TranstalteSubtitlesWidget</name>
    <message>
        <source>Translate All</source>
        <translation>全部翻译</translation>
    </message>
    <message>
        <source>Add SRT</source>
        <translation>添加 SRT</translation>
    </message>
    <message>
        <source>AI translate subtitle files</source>
        <translation>AI 翻译字幕文件</translation>
    </message>
    <message>
        <source>How to quickly generate video subtitle files?</source>
        <translation>如何快速翻译字幕文件？</translation>
    </message>
    <message>
        <source>1. Click the &quot;Add SRT&quot; button in the upper left corner or drag the srt file to here</source>
        <translation>1. 点击左上角的“添加 SRT”按钮，或将 SRT 文件拖到此处</translation>
    </message>
    <message>
        <source>2. Select the subtitle language you want to translate</source>
        <translation>2. 选择要翻译成的字幕语言</translation>
    </message>
    <message>
        <source>3. Click the &quot;Translate&quot; button to start</source>
        <translation>3. 点击“翻译”按钮开始</translation>
    </message>
    <message>
        <source>Note: This feature allows AI to translate source subtitle files into the desired language with an accuracy rate of over 98%.</source>
        <translation>注意：此功能由 AI 将源字幕文件翻译成所需语言，准确率超过 98%。</translation>
    </message>
</context>
<context>
    <name>VoiceData</name>
    <message>
        <source>The previous step still runs</source>
        <translation>上一步仍在运行</translation>
    </message>
    <message>
        <source>No usable result was written</source>
        <translation>未写出可用的结果</translation>
    </message>
    <message>
        <source>No private work folder can be made</source>
        <translation>无法创建私有工作文件夹</translation>
    </message>
    <message>
        <source>The file does not exist</source>
        <translation>文件不存在</translation>
    </message>
    <message>
        <source>Not a media file</source>
        <translation>不是媒体文件</translation>
    </message>
    <message>
        <source>No audio stream</source>
        <translation>没有音频流</translation>
    </message>
    <message>
        <source>Output file exists</source>
        <translation>输出文件已存在</translation>
    </message>
</context>
<context>
    <name>VoiceItemWidget</name>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>转换</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Converting</source>
        <translation>正在转换</translation>
    </message>
    <message>
        <source>mono</source>
        <translation>单声道</translation>
    </message>
    <message>
        <source>stereo</source>
        <translation>立体声</translation>
    </message>
    <message>
        <source>Analyzing audio</source>
        <translation>正在分析音频</translation>
    </message>
    <message>
        <source>Generating SRT</source>
        <translation>正在生成 SRT</translation>
    </message>
    <message>
        <source>Translating SRT</source>
        <translation>正在翻译 SRT</translation>
    </message>
    <message>
        <source>Using GPU...</source>
        <translation>正在使用 GPU...</translation>
    </message>
    <message>
        <source>Converting...</source>
        <translation>正在转换...</translation>
    </message>
    <message>
        <source>Extracting...</source>
        <translation>正在提取...</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>等待中</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>失败：%1</translation>
    </message>
</context>
<context>
    <name>WholeFile</name>
    <message>
        <source>Unknown error</source>
        <translation>未知错误</translation>
    </message>
    <message>
        <source>The file %1 could not be written: %2</source>
        <translation>无法写入文件 %1：%2</translation>
    </message>
    <message>
        <source>the file was cut short</source>
        <translation>文件被截断</translation>
    </message>
    <message>
        <source>the file is not in INI format</source>
        <translation>文件不是 INI 格式</translation>
    </message>
</context>
</TS>
