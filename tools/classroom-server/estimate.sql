-- Tests (estimates) of the answer-sheet library with their demo data, loaded after
-- demo.sql. The brand tables ("qv_estimate", ...) live in the main database, which
-- the brand site key reaches; the site tables ("estimate", ...) in the site database
-- of the partner academy. A paper path is the part after the site's web root (the
-- client puts the root in front and turns backslashes into '/'); a page path is the
-- full server path. The tests put the matching files on their FTP server.

USE classroom_site;

CREATE TABLE estimate (
  id INT PRIMARY KEY,
  name VARCHAR(255) NOT NULL,
  subjectid INT NOT NULL DEFAULT 0,
  academyid INT NOT NULL DEFAULT 0,
  contimage VARCHAR(255) NOT NULL DEFAULT '',
  tutorid VARCHAR(64) NOT NULL DEFAULT '',
  tutorname VARCHAR(64) NOT NULL DEFAULT '',
  createat DATETIME NOT NULL,
  limittime INT NOT NULL DEFAULT 0
);

-- kind: N multiple choice, S short answer, D essay.
CREATE TABLE estimate_detail (
  id INT AUTO_INCREMENT PRIMARY KEY,
  estimateid INT NOT NULL,
  sort INT NOT NULL,
  kind VARCHAR(8) NOT NULL,
  answer VARCHAR(1024) NOT NULL DEFAULT '',
  score DECIMAL(8,2) NOT NULL DEFAULT 0,
  KEY (estimateid)
);

-- estimatedetailid holds the question number (sort); answer holds the essay grade.
CREATE TABLE estimate_member_result (
  id INT AUTO_INCREMENT PRIMARY KEY,
  estimateid INT NOT NULL,
  estimatedetailid INT NOT NULL,
  answertext TEXT NOT NULL,
  result CHAR(1) NOT NULL DEFAULT 'N',
  answer VARCHAR(64) NULL,
  task INT NOT NULL DEFAULT 1,
  userid VARCHAR(64) NOT NULL,
  username VARCHAR(128) NOT NULL DEFAULT '',
  academyid INT NOT NULL DEFAULT 0,
  createat DATETIME NOT NULL,
  KEY (estimateid, userid)
);

CREATE TABLE estimate_image (
  id INT AUTO_INCREMENT PRIMARY KEY,
  estimateid INT NOT NULL,
  estimateimage VARCHAR(255) NOT NULL,
  task INT NOT NULL,
  userid VARCHAR(64) NOT NULL,
  KEY (estimateid, task, userid)
);

INSERT INTO estimate (id, name, subjectid, academyid, contimage, tutorid, tutorname, createat, limittime) VALUES
  (31, '1학기 중간 평가 (수학)', 4, 5, '\\upload\\estimate\\31\\paper.pdf', 'HANBIT-T01', '김선영', '2026-04-20 09:00:00', 40),
  (32, '빈 평가지', 4, 5, '\\upload\\estimate\\32\\paper.pdf', 'HANBIT-T01', '김선영', '2026-04-21 09:00:00', 10);

INSERT INTO estimate_detail (id, estimateid, sort, kind, answer, score) VALUES
  (3101, 31, 1, 'N', '3', 2),
  (3102, 31, 2, 'N', '1', 2),
  (3103, 31, 3, 'S', '12', 3),
  (3104, 31, 4, 'S', 'x+1', 3),
  (3105, 31, 5, 'D', '', 10),
  (3106, 31, 6, 'OX', 'O', 1);

-- HANBIT-S01 sat the test twice: task 1 graded, task 2 with its essay not yet graded.
-- o'neil.dana sat it once. HANBIT-S02 has not sat it.
INSERT INTO estimate_member_result
  (estimateid, estimatedetailid, answertext, result, answer, task, userid, username, academyid, createat) VALUES
  (31, 1, '3', 'Y', NULL, 1, 'HANBIT-S01', '이민준', 5, '2026-04-20 09:35:00'),
  (31, 2, '4', 'N', NULL, 1, 'HANBIT-S01', '이민준', 5, '2026-04-20 09:35:00'),
  (31, 3, '12', 'Y', NULL, 1, 'HANBIT-S01', '이민준', 5, '2026-04-20 09:35:00'),
  (31, 4, 'X+1', 'N', NULL, 1, 'HANBIT-S01', '이민준', 5, '2026-04-20 09:35:00'),
  (31, 5, '삼각형의 넓이는 밑변과 높이의 곱의 절반이다.', 'N', '7', 1, 'HANBIT-S01', '이민준', 5, '2026-04-20 09:35:00'),
  (31, 1, '3', 'Y', NULL, 2, 'HANBIT-S01', '이민준', 5, '2026-04-27 09:30:00'),
  (31, 2, '1', 'Y', NULL, 2, 'HANBIT-S01', '이민준', 5, '2026-04-27 09:30:00'),
  (31, 3, '12', 'Y', NULL, 2, 'HANBIT-S01', '이민준', 5, '2026-04-27 09:30:00'),
  (31, 4, 'x+1', 'Y', NULL, 2, 'HANBIT-S01', '이민준', 5, '2026-04-27 09:30:00'),
  (31, 5, '밑변 곱하기 높이 나누기 2', 'N', NULL, 2, 'HANBIT-S01', '이민준', 5, '2026-04-27 09:30:00'),
  (31, 1, '2', 'N', NULL, 1, 'o''neil.dana', 'O''Neil Dana', 5, '2026-04-20 09:38:00'),
  (31, 2, '1', 'Y', NULL, 1, 'o''neil.dana', 'O''Neil Dana', 5, '2026-04-20 09:38:00'),
  (31, 3, '11', 'N', NULL, 1, 'o''neil.dana', 'O''Neil Dana', 5, '2026-04-20 09:38:00'),
  (31, 4, 'x+1', 'Y', NULL, 1, 'o''neil.dana', 'O''Neil Dana', 5, '2026-04-20 09:38:00'),
  (31, 5, 'It''s half of base times height.', 'N', '9.5', 1, 'o''neil.dana', 'O''Neil Dana', 5, '2026-04-20 09:38:00');

INSERT INTO estimate_image (estimateid, estimateimage, task, userid) VALUES
  (31, '/home/q4915dmwt/tomcat/webapps/ROOT/upload/estimate/31/HANBIT-S01/estimateid_31/HANBIT-S01_31_1_000.jpg', 1, 'HANBIT-S01'),
  (31, '/home/q4915dmwt/tomcat/webapps/ROOT/upload/estimate/31/HANBIT-S01/estimateid_31/HANBIT-S01_31_1_002.png', 1, 'HANBIT-S01'),
  (31, '/home/q4915dmwt/tomcat/webapps/ROOT/upload/estimate/31/HANBIT-S01/estimateid_31/HANBIT-S01_31_2_000.jpg', 2, 'HANBIT-S01');

USE classroom_main;

CREATE TABLE qv_estimate (
  sequence INT PRIMARY KEY,
  title VARCHAR(255) NOT NULL,
  subjectid INT NOT NULL DEFAULT 0,
  academyid INT NOT NULL DEFAULT 0,
  paper VARCHAR(255) NOT NULL DEFAULT '',
  tutoremail VARCHAR(128) NOT NULL DEFAULT '',
  createdat DATETIME NOT NULL,
  time INT NOT NULL DEFAULT 0
);

-- type: 객관식 multiple choice, 주관식 단답형 short answer, 주관식 서술형 essay.
CREATE TABLE qv_estimate_detail (
  sequence INT AUTO_INCREMENT PRIMARY KEY,
  estimate INT NOT NULL,
  sort INT NOT NULL,
  type VARCHAR(32) NOT NULL,
  answer VARCHAR(1024) NOT NULL DEFAULT '',
  score DECIMAL(8,2) NOT NULL DEFAULT 0,
  KEY (estimate)
);

-- One row per question and member; an essay's score stays empty until it is graded.
CREATE TABLE qv_estimate_result (
  sequence INT AUTO_INCREMENT PRIMARY KEY,
  estimatedetail INT NOT NULL,
  email VARCHAR(128) NOT NULL,
  answer TEXT NOT NULL,
  score DECIMAL(8,2) NULL,
  createdat DATETIME NOT NULL,
  KEY (estimatedetail, email)
);

CREATE TABLE qv_estimate_image (
  sequence INT AUTO_INCREMENT PRIMARY KEY,
  estimateid INT NOT NULL,
  estimateimage VARCHAR(255) NOT NULL,
  task INT NOT NULL,
  userid VARCHAR(128) NOT NULL,
  KEY (estimateid, task, userid)
);

INSERT INTO qv_estimate (sequence, title, subjectid, academyid, paper, tutoremail, createdat, time) VALUES
  (501, 'English Check-up 3', 2, 0, '\\upload\\quiz\\501\\paper.pdf', 'teacher.park@hanbit.example', '2026-05-11 14:00:00', 30),
  (502, 'Draft without questions', 2, 0, '\\upload\\quiz\\502\\paper.pdf', 'teacher.park@hanbit.example', '2026-05-12 14:00:00', 30);

INSERT INTO qv_estimate_detail (sequence, estimate, sort, type, answer, score) VALUES
  (9001, 501, 1, '객관식', '2', 1.5),
  (9002, 501, 2, '주관식 단답형', 'Paris', 2),
  (9003, 501, 3, '주관식 서술형', '', 5),
  (9004, 501, 4, '주관식 단답형', 'London', 2),
  (9005, 501, 5, 'OX', 'O', 1);

-- minjun answered every question; "paris" differs from "Paris" only in case.
INSERT INTO qv_estimate_result (estimatedetail, email, answer, score, createdat) VALUES
  (9001, 'minjun@hanbit.example', '2', 1.5, '2026-05-11 14:25:00'),
  (9002, 'minjun@hanbit.example', 'paris', 0, '2026-05-11 14:25:00'),
  (9003, 'minjun@hanbit.example', 'I would visit the museums first.', 4, '2026-05-11 14:25:00'),
  (9004, 'minjun@hanbit.example', 'Rome', 0, '2026-05-11 14:25:00'),
  (9003, 'seoyeon@hanbit.example', 'The river walks.', NULL, '2026-05-11 14:27:00');

INSERT INTO qv_estimate_image (estimateid, estimateimage, task, userid) VALUES
  (501, '/home/ubuntu/tomcat/webapps/velquor/upload/quiz/501/minjun@hanbit.example/estimateid_501/minjun@hanbit.example_501_1_000.jpg', 1,
   'minjun@hanbit.example');
